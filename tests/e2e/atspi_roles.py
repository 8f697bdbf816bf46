"""An accessible's role by what it is, not by one at-spi version's name for
it: at-spi 2.56 renamed "push button" to "button" (the role's number stayed),
and the tests keep the earlier name."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

RENAMED = {int(Atspi.Role.PUSH_BUTTON): "push button"}


def role_of(accessible):
    return RENAMED.get(int(accessible.get_role()), accessible.get_role_name())
