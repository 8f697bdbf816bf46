"""KDE's and GNOME's compositors, kwin_wayland and mutter, each a window of
the desktop's X server with a seat of its own: xdotool's keys go to that
window and on to the Wayland client the compositor has focused. Each starts
Xwayland, as a Plasma or GNOME session does, and the program is run with
both displays in its environment, as there.

Neither logs its protocol as weston does, so the dialog's state is read from
its accessibility tree: the desktop needs its accessibility bus."""

import json
import os
import select
import shutil
import subprocess

from harness import PROGRAM, Prompt, find_nodes, process_maps, wait_until


class NestedCompositor:
    SOCKET = None  # in the desktop's own runtime directory
    WINDOW_NAME = None  # the start of its X window's name

    def __init__(self, desktop):
        if "DBUS_SESSION_BUS_ADDRESS" not in desktop.env:
            raise AssertionError("the desktop needs its accessibility bus")
        self.desktop = desktop
        self.log = desktop.path(f"{self.SOCKET}.log")
        env = {name: value for name, value in desktop.env.items() if name != "QT_QPA_PLATFORM"}
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(self.command(), env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log)
        desktop.processes.append(self.process)
        socket = os.path.join(desktop.env["XDG_RUNTIME_DIR"], self.SOCKET)
        if not wait_until(lambda: os.path.exists(socket) or self.process.poll() is not None, 30):
            raise AssertionError(f"{self.SOCKET} did not start")
        if self.process.poll() is not None:
            raise AssertionError(f"{self.SOCKET} ended with status {self.process.returncode}:\n"
                                 + self.log_text())
        self.xwayland = wait_until(self.xwayland_environment, 30)
        if not self.xwayland or not wait_until(self.manages_xwayland, 30, interval=0.1):
            raise AssertionError(f"{self.SOCKET} started no Xwayland:\n" + self.log_text())
        self.focus_window()
        self.env = dict(env, WAYLAND_DISPLAY=self.SOCKET, XDG_SESSION_TYPE="wayland",
                        **self.SESSION, **self.xwayland)

    def command(self):
        raise NotImplementedError

    def xwayland_environment(self):
        """DISPLAY, and XAUTHORITY where Xwayland wants it, for its clients."""
        raise NotImplementedError

    def manages_xwayland(self):
        """True once the compositor's X window manager runs on its Xwayland,
        so that X clients can be activated."""
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               env=dict(self.desktop.env, **self.xwayland), capture_output=True,
                               text=True, timeout=30)
        return found.returncode == 0 and "window id" in found.stdout

    def log_text(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def focus_window(self):
        """Gives the compositor's X window the X keyboard focus. (xdotool's
        search matches names against WM_NAME alone, which kwin's window lacks.)"""
        def window():
            for found in self.desktop.xdotool("search", "--name", ".*", check=False).split():
                name = self.desktop.xdotool("getwindowname", found, check=False)
                if name.startswith(self.WINDOW_NAME):
                    return found
            return None

        found = wait_until(window, 30)
        if not found:
            raise AssertionError(f"{self.SOCKET}'s window did not show")
        self.window = found
        self.desktop.xdotool("windowfocus", "--sync", found)

    def output_geometry(self):
        """Where on the X screen the compositor draws its one output: its
        window's x, y, width and height."""
        shown = self.desktop.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in shown.split())
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))


class KWin(NestedCompositor):
    """kwin_wayland with its X11 windowed backend. Debian gives the binary a
    file capability, which a container without it in its bounding set cannot
    execute, so a copy runs, under the binary's own name: kwin loads its
    platform plugin only into a program of that name."""

    SOCKET = "wayland-kwin"
    WINDOW_NAME = "KDE Wayland Compositor"
    # What a Plasma session tells its programs.
    SESSION = {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}

    def command(self):
        folder = self.desktop.path("kwin")
        os.makedirs(folder)
        binary = shutil.copy(shutil.which("kwin_wayland"), os.path.join(folder, "kwin_wayland"))
        # kwin tells the programs it starts where its Xwayland is.
        self.environment_file = os.path.join(folder, "environment")
        starter = os.path.join(folder, "tell-environment")
        with open(starter, "w") as file:
            file.write(f'#!/bin/sh\nenv -0 > "{self.environment_file}.part"\n'
                       f'mv "{self.environment_file}.part" "{self.environment_file}"\n')
        os.chmod(starter, 0o755)
        return [binary, "--x11-display", self.desktop.display, "--socket", self.SOCKET,
                "--xwayland", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                starter]

    def xwayland_environment(self):
        try:
            with open(self.environment_file) as file:
                entries = file.read().split("\0")
            told = dict(entry.split("=", 1) for entry in entries if "=" in entry)
        except FileNotFoundError:
            return None
        return {name: told[name] for name in ("DISPLAY", "XAUTHORITY") if name in told}


class Mutter(NestedCompositor):
    """mutter --nested, GNOME Shell's compositor without the shell."""

    SOCKET = "wayland-mutter"
    WINDOW_NAME = "mutter"
    # What a GNOME session tells its programs.
    SESSION = {"XDG_CURRENT_DESKTOP": "GNOME"}

    def command(self):
        return ["mutter", "--nested", "--wayland", f"--wayland-display={self.SOCKET}",
                "--sm-disable"]

    def xwayland_environment(self):
        """From the command line of the Xwayland that mutter starts, which
        wants its clients to show mutter's key."""
        children = subprocess.run(["ps", "-o", "args=", "--ppid", str(self.process.pid)],
                                  capture_output=True, text=True).stdout.splitlines()
        for arguments in (child.split() for child in children):
            if arguments and os.path.basename(arguments[0]) == "Xwayland" and "-auth" in arguments:
                return {"DISPLAY": arguments[1],
                        "XAUTHORITY": arguments[arguments.index("-auth") + 1]}
        return None


class StrictMutter(Mutter):
    """mutter with GNOME's focus-new-windows='strict': a window that maps
    while a terminal has the focus stays behind it, unless it is activated
    with a token from the user's own action. The setting is read from a
    GSettings key file of the desktop's own."""

    def __init__(self, desktop):
        folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "keyfile"), "w") as file:
            file.write("[org/gnome/desktop/wm/preferences]\nfocus-new-windows='strict'\n")
        desktop.env = dict(desktop.env, GSETTINGS_BACKEND="keyfile")
        super().__init__(desktop)


class TokenTerminal:
    """tests/e2e/token_window.py on the compositor, natively on Wayland, in
    the place of the terminal the user types `sudo` into: mutter takes it for
    a terminal by its app id. Typing "t" into it gets an activation token
    for that key press from the compositor, as a launcher asks for one for
    the program it starts; "c" gets the count of the other keys it got."""

    def __init__(self, nested):
        script = os.path.join(os.path.dirname(__file__), "token_window.py")
        self.errors = open(nested.desktop.path("token-window.log"), "w")
        self.process = subprocess.Popen(["/usr/bin/python3", script],
                                        env=dict(nested.env, GDK_BACKEND="wayland"),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True)
        self.desktop = nested.desktop
        self.click_into(nested)

    def click_into(self, nested):
        """Clicks into it until it has the keyboard, as the user does: mutter
        48 gives no window the focus as it maps under the 'strict' rule, not
        even the first one (mutter 43 gave it to the first). It fills the
        output; a click before it shows lands on the empty desktop."""
        x, y, width, height = nested.output_geometry()
        for _ in range(30):
            self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2),
                                 "click", "1")
            while (line := self.line(1)) is not None:
                if line == "ready":
                    return
        self.wait_focused()

    def line(self, timeout):
        """Its next line, waiting for it at most timeout seconds; None at
        its end."""
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        line = self.process.stdout.readline() if ready else ""
        return line.strip() if line else None

    def wait_for(self, start, timeout=30):
        while (line := self.line(timeout)) is not None:
            if line.startswith(start):
                return line
        self.errors.flush()
        with open(self.errors.name) as errors:
            raise AssertionError(f"the terminal never said {start!r}; it wrote:\n{errors.read()}")

    def wait_focused(self):
        self.wait_for("ready")

    def token(self):
        self.desktop.xdotool("key", "t")
        token = self.wait_for("token ").split(" ", 1)[1]
        if not token:
            raise AssertionError("the compositor gave the terminal no token")
        return token

    def count_keys(self):
        """The keys it has got so far, up to the moment: it answers after
        every key typed before."""
        self.desktop.xdotool("key", "c")
        return int(self.wait_for("count ").split(" ", 1)[1])

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()
        self.errors.close()


class NestedPrompt(Prompt):
    """One run of the program on a nested compositor."""

    def __init__(self, compositor, env=None):
        super().__init__(compositor.desktop, env=dict(compositor.env, **(env or {})),
                         command=[PROGRAM, "Password:"])

    def field_states(self):
        script = os.path.join(os.path.dirname(__file__), "atspi_dump.py")
        result = subprocess.run(["/usr/bin/python3", script, str(self.process.pid)],
                                env=self.desktop.env, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            return None
        fields = find_nodes(json.loads(result.stdout), role="password text")
        return fields[0]["states"] if fields else None

    def wait_focused(self, timeout=30):
        """Waits until the password field holds the keyboard focus, which Qt
        gives it once the compositor has activated its window."""
        found = wait_until(lambda: "focused" in (self.field_states() or ())
                           or self.process.poll() is not None, timeout, interval=0.1)
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended early with status {self.process.returncode}")
        if not found:
            raise AssertionError("the dialog never took the keyboard focus")
        return self

    def uses_wayland_platform(self):
        return "libQt6WaylandClient" in process_maps(self.process.pid)


class KWinX11:
    """kwin_x11 as the window manager of the desktop's X server itself,
    without compositing, at the focus stealing prevention level its kwinrc
    names (3 is High: a new window gets the focus only when kwin is sure the
    user asked for it)."""

    def __init__(self, desktop, prevention_level):
        if "DBUS_SESSION_BUS_ADDRESS" not in desktop.env:
            raise AssertionError("kwin needs the desktop's session bus")
        with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as file:
            file.write(f"[Windows]\nFocusStealingPreventionLevel={prevention_level}\n"
                       "[Compositing]\nEnabled=false\n")
        self.desktop = desktop
        self.env = dict(desktop.env)
        with open(desktop.path("kwin_x11.log"), "w") as log:
            self.process = subprocess.Popen(["kwin_x11", "--replace"],
                                            env=dict(self.env, KWIN_COMPOSE="N"),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        desktop.processes.append(self.process)
        if not wait_until(self.running, 30, interval=0.1):
            raise AssertionError("kwin_x11 did not start")

    def running(self):
        return "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK")

    def close(self):
        """Ends it, and takes its mark off the screen for the next one."""
        self.process.terminate()
        self.process.wait()
        subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                       timeout=30)

    def root_property(self, name):
        return subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True,
                              text=True, timeout=30).stdout

    def stacking(self):
        """The windows it manages, from the bottom up."""
        text = self.root_property("_NET_CLIENT_LIST_STACKING")
        return [int(window, 16) for window in text.split("#", 1)[-1].replace(",", " ").split()
                if window.startswith("0x")]


class XClient:
    """xev on the compositor's Xwayland, in the terminal's place: it counts
    the keys it gets."""

    def __init__(self, nested):
        self.desktop = nested.desktop
        self.env = dict(nested.env, WAYLAND_DISPLAY="")
        self.log = self.desktop.path("xev.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(["xev", "-event", "keyboard", "-event", "focus"],
                                            env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: self.xdotool("search", "--name", "^Event Tester$"), 30)
        if not self.window:
            raise AssertionError("xev's window did not show")

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                                text=True, timeout=30)
        found = result.stdout.split() if result.returncode == 0 else []
        return found[0] if found else None

    def keys(self, probes=False):
        """The keys it has got, without the probes' Shift unless asked."""
        with open(self.log) as log:
            presses = log.read().split("KeyPress event")[1:]
        return sum(1 for press in presses
                   if probes or ", Shift_L)" not in press.split("\n\n")[0])

    def probe(self):
        """True once a Shift pressed now reaches it: the compositor moves its
        own keyboard focus to Xwayland's window a moment after X's focus has
        moved, and a key sent before then goes elsewhere."""
        before = self.keys(probes=True)
        self.desktop.xdotool("key", "shift")
        return wait_until(lambda: self.keys(probes=True) > before, 1)

    def focused(self):
        """True when the compositor has made it the active window and X has
        given it the input focus."""
        with open(self.log) as log:
            text = log.read()
        return (self.xdotool("getactivewindow") == self.window
                and text.rfind("FocusIn event") > text.rfind("FocusOut event"))

    def type_into(self, text):
        """Activates the window and types into it through the compositor."""
        self.xdotool("windowactivate", "--sync", self.window)
        if not wait_until(self.focused, 10):
            raise AssertionError("xev never got the focus")
        if not wait_until(self.probe, 20, interval=0):
            raise AssertionError("no key reached xev")
        before = self.keys()
        self.desktop.xdotool("type", "--delay", "60", "--", text)
        if not wait_until(lambda: self.keys() - before >= len(text), 10):
            raise AssertionError(f"xev got {self.keys() - before} of {len(text)} keys")

    def close(self):
        self.process.terminate()
        self.process.wait()
