"""Presses a button of the application with the given process id through its
accessibility interface, as a screen reader's user does: the first push
button with the given name, by its first action. Prints "pressed".

Run in the desktop's environment, so that it reaches that desktop's
accessibility bus."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from atspi_roles import role_of  # noqa: E402


def find(accessible, name):
    if role_of(accessible) == "push button" and accessible.get_name() == name:
        return accessible
    for index in range(accessible.get_child_count()):
        found = find(accessible.get_child_at_index(index), name)
        if found is not None:
            return found
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            button = find(application, name)
            if button is not None and Atspi.Action.do_action(button, 0):
                print("pressed")
                return 0
    return 1


sys.exit(main())
