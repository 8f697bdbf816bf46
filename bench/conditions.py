"""The conditions the programs run in: a desktop and a system bus each.

Conditions (--conditions; the default is the first six):

  desktop           What an X11 desktop session gives an application: Xvfb
                    (1280x800x24) with the window manager openbox; a private
                    session bus on which at-spi-bus-launcher runs as the
                    session's autostart entry starts it (--launch-immediately,
                    with DISPLAY), so the accessibility bus is up, its address
                    is on the root window (AT_SPI_BUS) and the registry
                    daemon runs: Qt's and GTK's bridges connect to it on
                    their own, with no toolkit-specific switch; a desktop's
                    fonts (fonts-noto-core and fonts-noto-cjk besides DejaVu
                    and URW); a private system bus with no fingerprint
                    service on it.
  gnome             desktop, in a GNOME session (sessions.py): Qt loads its
                    GTK 3 platform theme.
  kde               desktop, in a Plasma 5 session with Breeze Dark's
                    kdeglobals (sessions.py).
  wayland           desktop's buses and fonts, and the programs on weston
                    nested in its X server, with a seat (sessions.py);
                    typing-ready is the keyboard focus taken up by the
                    program's window (monitor.py).  x11-ssh-askpass speaks X11 only and is not run
                    there; lxqt-openssh-askpass runs on Qt 5's Wayland
                    platform (qtwayland5).
  reader-running    desktop, and on the system bus fprintd running with
                    libfprint's virtual reader and one enrolled finger of the
                    user running the programs (and polkitd, which fprintd
                    asks), from the end-to-end tests' fingerprint rig; it
                    runs as root only (fprintd lists prints only for root
                    outside a login session), so both reader conditions are
                    skipped for other users.
  reader-activated  desktop, and fprintd with that reader not running before
                    each run: the bus starts it on demand (bus activation),
                    as after fprintd's idle exit.
  bus-silent        desktop, with a system bus that takes the connection and
                    never answers: the fingerprint question has to give up.
  fprint-slow       desktop, and on its system bus the tests' stand-in fprintd
                    (tests/support/fprint_stand_in.cpp, as built:
                    $TAMSEL_FPRINT_STAND_IN or build/tests/fprint_stand_in)
                    with one enrolled finger of the user running the
                    programs, answering 200 ms after it is asked, as fprintd does when it starts cold on a laptop
                    (probing the USB reader, asking polkit).  The answer comes
                    once the dialog shows, so the hint joins it while the
                    password is typed.
  fprint-hung       desktop, and that stand-in never answering: the program
                    gives up on it, and nothing changes.
  bare              The former conditions: no accessibility bus, the Noto
                    fonts hidden from fontconfig (a configuration file of our
                    own that includes the system's and rejects them), the
                    empty system bus.
  gnome-wayland     gnome's session on wayland's weston, as GNOME runs by
                    default (mutter is not weston: what the session changes
                    in the programs is what counts here).
  kde-wayland       kde's session and kdeglobals on wayland's weston.
  portal            gnome on a desktop of its own, whose session bus has the
                    end-to-end tests' stand-in desktop portal on it: the
                    colour scheme dark and GNOME's font "Noto Sans 11",
                    answered at once.
  portal-late       portal, its answers held until 50 ms after a program's
                    first question: about when tamsel-askpass's dialog is
                    ready to show.
  portal-slow       portal, held 200 ms: the answer comes after the dialog
                    has shown, whose first frame waits a little for it.

Every condition has a throw-away HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
and LANG=C.UTF-8; only gnome and kde have an XDG_CURRENT_DESKTOP, so in the
others no toolkit loads a desktop's platform theme.  Without a window manager (--wm none) only a program that sets
the focus or grabs the keyboard itself becomes ready: zenity and
lxqt-openssh-askpass never do.

"""

import os
import pwd
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from desktop import Desktop
from measure import Results
from sessions import GNOME_SESSION, kde_session
from support import REPO, e2e_module, fingerprint_rig, stop, start_with_address

CONDITIONS = ("desktop", "gnome", "kde", "wayland", "reader-running", "reader-activated",
              "bus-silent", "fprint-slow", "fprint-hung", "bare", "gnome-wayland", "kde-wayland",
              "portal", "portal-late", "portal-slow")
# How long each portal condition's stand-in portal holds its answers, in ms.
PORTAL_DELAYS = {"portal": 0, "portal-late": 50, "portal-slow": 200}
PORTAL_FONT = "Noto Sans 11"
DEFAULT_CONDITIONS = CONDITIONS[:6]
READERS = ("reader-running", "reader-activated")
# The conditions with the tests' stand-in fprintd, and its arguments beside the enrolled finger.
STAND_INS = {"fprint-slow": ("delay=200",), "fprint-hung": ("default-device=silent",)}
# What the fingerprint rig runs.
READER_PACKAGES = ("fprintd", "libfprint-2-2", "polkitd")
# What a condition needs besides the desktop's packages.
PACKAGES = {
    "gnome": ("qt6-gtk-platformtheme",),
    "kde": ("breeze-icon-theme",),
    "portal": ("qt6-gtk-platformtheme", "python3-gi"),
    "portal-late": ("qt6-gtk-platformtheme", "python3-gi"),
    "portal-slow": ("qt6-gtk-platformtheme", "python3-gi"),
    "gnome-wayland": ("qt6-gtk-platformtheme", "weston", "xdotool", "qt6-wayland", "qtwayland5"),
    "kde-wayland": ("weston", "xdotool", "qt6-wayland", "qtwayland5", "breeze-icon-theme"),
    "wayland": ("weston", "xdotool", "qt6-wayland", "qtwayland5"),
    "reader-running": READER_PACKAGES,
    "reader-activated": READER_PACKAGES,
}


class EmptySystemBus:
    """A stand-in system bus with no services on it, as on a desktop without a
    fingerprint reader: a query there is answered at once."""

    def __init__(self, directory):
        directory.mkdir()
        config = directory / "system-bus.conf"
        config.write_text(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={directory}/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self.daemon, self.address = start_with_address(
            ["dbus-daemon", "--config-file", str(config), "--nofork", "--print-address"],
            {"PATH": "/usr/bin:/bin"})
        if not self.address:
            raise RuntimeError("the system bus did not start")

    def before_run(self):
        pass

    def close(self):
        stop(self.daemon)


def fprint_stand_in():
    """The tests' stand-in fprintd, from the build; None when it is not built."""
    path = Path(os.environ.get("TAMSEL_FPRINT_STAND_IN",
                               REPO / "build" / "tests" / "fprint_stand_in"))
    return path if os.access(path, os.X_OK) else None


class StandInSystemBus(EmptySystemBus):
    """The empty system bus with the tests' stand-in fprintd on it, one
    finger of the running user enrolled, behaving as the arguments say."""

    def __init__(self, directory, behaviour):
        super().__init__(directory)
        user = pwd.getpwuid(os.getuid()).pw_name
        self.service = subprocess.Popen(
            [str(fprint_stand_in()), f"enrolled={user}:right-index-finger", *behaviour],
            env={"PATH": "/usr/bin:/bin", "DBUS_SYSTEM_BUS_ADDRESS": self.address},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, start_new_session=True)
        if self.service.stdout.readline().strip() != "ready":
            stop(self.service)
            super().close()
            raise RuntimeError("the stand-in fprintd did not start")

    def close(self):
        stop(self.service)
        super().close()


class SilentSystemBus:
    """A system bus that takes every connection and never answers, as a hung
    bus daemon does (the end-to-end tests' SilentBus)."""

    def __init__(self, directory):
        directory.mkdir()
        self.bus = e2e_module("silent_bus").SilentBus(directory / "system_bus_socket")
        self.address = self.bus.address

    def before_run(self):
        pass

    def close(self):
        self.bus.close()


class ReaderSystemBus:
    """A private system bus with fprintd and polkitd on it, fprintd's virtual
    reader holding one enrolled finger of the user running the programs.
    running: fprintd runs throughout; otherwise it is stopped before every
    run, so that the bus starts it on demand."""

    def __init__(self, running):
        self.running = running
        self.rig = fingerprint_rig()()
        try:
            self.rig.enroll()
            self.before_run()
        except BaseException:
            self.rig.close()
            raise
        self.address = self.rig.address

    def before_run(self):
        if self.running:
            self.rig.start_daemon()
        else:
            self.rig.stop_daemon()

    def close(self):
        self.rig.close()


@dataclass
class Condition:
    name: str
    title: str
    desktop: Desktop
    system_bus: object  # address, before_run(), close()
    results: list = field(default_factory=list)
    session: dict = field(default_factory=dict)  # what the desktop's session adds
    not_run: list = field(default_factory=list)  # programs that cannot run here

    def env(self, program):
        return {**self.desktop.program_env, "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address,
                **self.session, **program.env}


TITLES = {
    "desktop": "desktop, no fingerprint reader",
    "gnome": "GNOME session on X11 (XDG_CURRENT_DESKTOP=GNOME, Qt's GTK 3 theme installed)",
    "kde": "KDE Plasma 5 session on X11, Breeze Dark kdeglobals",
    "wayland": "Wayland: weston nested in Xvfb, typing-ready at the keyboard focus",
    "gnome-wayland": "GNOME session on Wayland (weston nested in Xvfb)",
    "kde-wayland": "KDE Plasma 5 session on Wayland (weston nested in Xvfb), Breeze Dark",
    "reader-running": "desktop, fprintd running with a virtual reader and one enrolled finger",
    "reader-activated": "desktop, fprintd with that reader not running (started by bus activation)",
    "bus-silent": "desktop, a system bus that takes the connection and never answers",
    "fprint-slow": "desktop, a stand-in fprintd with an enrolled finger answering after 200 ms",
    "fprint-hung": "desktop, a stand-in fprintd that never answers",
    "bare": "bare: no accessibility bus, no Noto fonts, an empty system bus",
    "portal": "GNOME session on X11, a desktop portal answering dark and a font at once",
    "portal-late": "GNOME session on X11, a desktop portal answering after 50 ms",
    "portal-slow": "GNOME session on X11, a desktop portal answering after 200 ms",
}


def start_portal(desktop, delay):
    """The end-to-end tests' stand-in portal on the desktop's session bus."""
    script = REPO / "tests" / "e2e" / "portal_stand_in.py"
    portal, ready = start_with_address(
        ["/usr/bin/python3", str(script), "--delay", str(delay), "1", PORTAL_FONT], desktop.env)
    desktop.children.append(portal)
    if ready != "ready":
        desktop.fail("the stand-in portal did not start")


class Bench:
    """The desktops and system buses of the chosen conditions; close() stops them all."""

    def __init__(self, names, programs, options):
        self.desktops, self.buses, self.conditions = {}, [], []
        try:
            for name in names:
                self.conditions.append(self.condition(name, programs, options))
        except BaseException:
            self.close()
            raise

    def condition(self, name, programs, options):
        kind = "wayland" if name.endswith("wayland") else "bare" if name == "bare" else "desktop"
        # A portal is on a session bus of its own, away from the other conditions.
        place = name if name in PORTAL_DELAYS else kind
        if place not in self.desktops:
            self.desktops[place] = Desktop(place, options.wm, accessibility=kind != "bare",
                                           desktop_fonts=kind != "bare", wayland=kind == "wayland")
            if name in PORTAL_DELAYS:
                start_portal(self.desktops[place], PORTAL_DELAYS[name])
        desktop = self.desktops[place]
        if name in READERS:
            bus = ReaderSystemBus(running=name == "reader-running")
        elif name == "bus-silent":
            bus = SilentSystemBus(desktop.dir / name)
        elif name in STAND_INS:
            bus = StandInSystemBus(desktop.dir / name, STAND_INS[name])
        else:
            bus = EmptySystemBus(desktop.dir / name)
        self.buses.append(bus)
        session = {"gnome": lambda: dict(GNOME_SESSION),
                   "kde": lambda: kde_session(desktop.dir / "kde-config")}.get(
                       "gnome" if name in PORTAL_DELAYS else name.removesuffix("-wayland"), dict)()
        if desktop.weston and session:
            session["XDG_SESSION_TYPE"] = "wayland"
        runs_here = [p for p in programs if p.wayland or not desktop.weston]
        return Condition(name, TITLES[name], desktop, bus, [Results(p) for p in runs_here],
                         session, [p for p in programs if p not in runs_here])

    def close(self):
        for bus in reversed(self.buses):
            bus.close()
        for desktop in self.desktops.values():
            desktop.close()


