"""A stand-in for the desktop portal on the session bus: its Settings
interface answers "org.freedesktop.appearance" "color-scheme" with the value
given as the first argument, and "org.gnome.desktop.interface" "font-name"
with the second where one is given, as xdg-desktop-portal does (the value in
a variant in a variant); given "silent", it takes the name and never
answers. Prints "ready" once it owns the name."""

import sys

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

answer = sys.argv[1]
settings = {("org.freedesktop.appearance", "color-scheme"): GLib.Variant("u", int(answer))
            if answer != "silent" else None}
if len(sys.argv) > 2:
    settings[("org.gnome.desktop.interface", "font-name")] = GLib.Variant("s", sys.argv[2])
unanswered = []  # a silent portal holds every call


def method_call(connection, sender, path, interface, method, parameters, invocation):
    if answer == "silent":
        unanswered.append(invocation)
        return
    setting = settings.get(tuple(parameters.unpack()))
    if setting is None:
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such key")
        return
    invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", setting),)))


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
