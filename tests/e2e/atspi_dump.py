"""Prints, as JSON, the accessibility tree of the application with the given
process id: each node's role, name, states and screen extents.

Run in the desktop's environment, so that it reaches that desktop's
accessibility bus."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_roles import role_of  # noqa: E402


def node(accessible):
    extents = None
    try:
        box = accessible.get_extents(Atspi.CoordType.SCREEN)
        extents = [box.x, box.y, box.width, box.height]
    except Exception:  # an object without a component
        pass
    states = accessible.get_state_set().get_states()
    text = None
    try:
        interface = accessible.get_text_iface()
        if interface is not None:
            text = Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
    except Exception:
        pass
    return {
        "role": role_of(accessible),
        "name": accessible.get_name(),
        "description": accessible.get_description(),
        "text": text,
        "states": sorted(Atspi.StateType(s).value_nick for s in states),
        "extents": extents,
        "children": [node(accessible.get_child_at_index(i))
                     for i in range(accessible.get_child_count())],
    }


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            print(json.dumps(node(application)))
            return 0
    return 1


sys.exit(main())
