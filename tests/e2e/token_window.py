"""A Wayland window in the place of the terminal the user types into: a GTK
window that, on the key "t", asks the compositor for an activation token
tied to that key press, as a launcher does for the program it starts, and
prints it on a line of its own; on "c" it prints how many other keys it has
got. It prints "ready" whenever it takes the keyboard focus."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

# Its app id, which mutter's 'strict' focus rule takes for a terminal's.
GLib.set_prgname("Terminal")

# Named for what the user started, not for the program, so that mutter has
# no window of that name to match the token with: only the request counts.
LAUNCHED = Gio.AppInfo.create_from_commandline("sudo", "sudo",
                                               Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)


def say(text):
    print(text, flush=True)


keys = 0


def on_key(window, event):
    global keys
    if event.keyval == Gdk.KEY_c:
        say(f"count {keys}")
    elif event.keyval == Gdk.KEY_t:
        # Asked while the key is down: the compositor checks that the token's
        # serial is the one of a key that went to this window.
        context = window.get_display().get_app_launch_context()
        say("token " + (context.get_startup_notify_id(LAUNCHED, []) or ""))
    else:
        keys += 1
    return True


def on_focus(window, event):
    say("ready")
    return False


window = Gtk.Window(title="Terminal")
window.set_default_size(2000, 2000)
window.connect("key-press-event", on_key)
window.connect("focus-in-event", on_focus)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
sys.exit(0)
