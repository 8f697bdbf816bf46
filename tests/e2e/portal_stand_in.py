"""A stand-in for the desktop portal on the session bus: its Settings
interface answers "org.freedesktop.appearance" "color-scheme" with the value
given as the first argument, and "org.gnome.desktop.interface" "font-name"
with the second where one is given, as xdg-desktop-portal does (the value in
a variant in a variant); given "silent", it takes the name and never
answers. With --delay MS, it answers a caller's calls MS milliseconds after
that caller's first call at the earliest, as a portal that is slow to start
does. Prints "ready" once it owns the name."""

import sys
import time

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

arguments = sys.argv[1:]
delay = 0
if arguments[:1] == ["--delay"]:
    delay, arguments = int(arguments[1]), arguments[2:]
answer = arguments[0]
settings = {("org.freedesktop.appearance", "color-scheme"): GLib.Variant("u", int(answer))
            if answer != "silent" else None}
if len(arguments) > 1:
    settings[("org.gnome.desktop.interface", "font-name")] = GLib.Variant("s", arguments[1])
unanswered = []  # a silent portal holds every call
first_calls = {}  # when each caller first called, in monotonic milliseconds


def method_call(connection, sender, path, interface, method, parameters, invocation):
    if answer == "silent":
        unanswered.append(invocation)
        return
    setting = settings.get(tuple(parameters.unpack()))
    now = time.monotonic() * 1000
    due = first_calls.setdefault(sender, now) + delay
    if due <= now:
        reply(invocation, setting)
    else:
        GLib.timeout_add(int(due - now) + 1, lambda: reply(invocation, setting))


def reply(invocation, setting):
    if setting is None:
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such key")
    else:
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", setting),)))
    return GLib.SOURCE_REMOVE


def bus_acquired(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/portal/desktop", info, method_call,
                               lambda *args: GLib.Variant("u", 1), None)


def name_acquired(connection, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                 Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired,
                 lambda *args: sys.exit(1))
GLib.MainLoop().run()
