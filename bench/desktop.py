"""A private X11 desktop: Xvfb, a window manager, a session bus and, for a
desktop, the accessibility bus on it and a desktop's fonts; for Wayland,
weston nested in it."""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from monitor import Monitor, WaylandMonitor
from sessions import Weston
from support import dbus_call, start_with_address, stop, wait_until

# Where the desktop's fonts are, to hide them in the bare condition.
NOTO_FONT_DIRS = ("/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto")
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def has_root_property(display_name, name):
    from Xlib import X, display
    connection = display.Display(display_name)
    try:
        atom = connection.intern_atom(name, only_if_exists=True)
        root = connection.screen().root
        return atom != X.NONE and root.get_full_property(atom, X.AnyPropertyType) is not None
    finally:
        connection.close()


class Desktop:
    """Xvfb, a window manager, a session bus and, for a desktop, the
    accessibility bus on it, and weston for Wayland; all ours, stopped by
    close(). program_env is what the programs run with."""

    def __init__(self, name, wm, accessibility, desktop_fonts, wayland=False):
        self.name = name
        self.children = []
        self.weston = None
        self.dir = Path(tempfile.mkdtemp(prefix=f"tamsel-bench-{name}-"))
        try:
            self.start(wm, accessibility, desktop_fonts)
            self.program_env = self.env
            if wayland:
                self.weston = Weston(self)
                self.program_env = self.weston.env
                self.monitor = WaylandMonitor(self.monitor, self.weston)
        except BaseException:
            self.close()
            raise

    def start(self, wm, accessibility, desktop_fonts):
        for sub in ("home", "config", "runtime"):
            (self.dir / sub).mkdir(mode=0o700)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "DISPLAY": self.start_x_server(),
            "HOME": str(self.dir / "home"),
            "XDG_CONFIG_HOME": str(self.dir / "config"),
            "XDG_RUNTIME_DIR": str(self.dir / "runtime"),
            "LANG": "C.UTF-8",
        }
        if not desktop_fonts:
            self.env["FONTCONFIG_FILE"] = self.fonts_without_noto()
        bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_with_address(
            ["dbus-daemon", "--session", "--nofork", "--print-address"], self.env)
        self.children.append(bus)
        if not self.env["DBUS_SESSION_BUS_ADDRESS"]:
            self.fail("the session bus did not start")
        self.accessibility_bus = self.start_accessibility() if accessibility else None
        self.wm = None
        if wm == "openbox":
            self.wm = self.spawn(["openbox"])
        self.monitor = Monitor(self.env, self.wm)

    def spawn(self, command, env=None):
        child = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.children.append(child)
        return child

    @staticmethod
    def fail(why):
        sys.exit(f"bench: {why}")

    def start_x_server(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp", "-noreset"],
                                pass_fds=[write_fd], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.children.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.fail("Xvfb did not start")
        return ":" + number

    def fonts_without_noto(self):
        """The system's fontconfig configuration with the Noto fonts rejected."""
        path = self.dir / "fonts.conf"
        rejected = "".join(f"<glob>{folder}/*</glob>" for folder in NOTO_FONT_DIRS)
        path.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                        '<fontconfig><include ignore_missing="no">/etc/fonts/fonts.conf</include>'
                        f'<selectfont><rejectfont>{rejected}</rejectfont></selectfont></fontconfig>\n')
        return str(path)

    def start_accessibility(self):
        """at-spi-bus-launcher as a desktop session's autostart entry runs it:
        it starts the accessibility bus at once and, as DISPLAY is set, puts
        the bus's address on the root window, where Qt and GTK look first.
        The registry daemon on it is started too, as the first accessible
        application of a session would."""
        self.spawn([AT_SPI_LAUNCHER, "--launch-immediately"])
        reply = []

        def address():
            answer = dbus_call(self.env, "--session", "org.a11y.Bus", "/org/a11y/bus",
                               "org.a11y.Bus.GetAddress")
            reply.append(answer)
            return answer

        if not wait_until(address):
            self.fail("the accessibility bus did not start")
        bus = "--bus=" + reply[-1].strip()
        if not wait_until(lambda: has_root_property(self.env["DISPLAY"], "AT_SPI_BUS")):
            self.fail("the accessibility bus's address is not on the root window")
        if dbus_call(self.env, bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                     "org.freedesktop.DBus.Peer.Ping") is None:
            self.fail("the accessibility registry did not start")
        return bus

    def accessible_pids(self):
        """The process IDs of the connections on the accessibility bus."""
        if self.accessibility_bus is None:
            return set()
        names = dbus_call(self.env, self.accessibility_bus, "org.freedesktop.DBus", "/",
                          "org.freedesktop.DBus.ListNames") or ""
        pids = set()
        for name in names.split():
            if name.startswith(":"):
                pid = dbus_call(self.env, self.accessibility_bus, "org.freedesktop.DBus", "/",
                                "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}")
                if pid and pid.split()[-1].isdigit():
                    pids.add(int(pid.split()[-1]))
        return pids

    def close(self):
        for child in reversed(self.children):
            stop(child)
        self.children.clear()
        shutil.rmtree(self.dir, ignore_errors=True)


