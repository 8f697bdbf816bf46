"""KDE's and GNOME's compositors, kwin_wayland and mutter, each a window of
the desktop's X server with a seat of its own: xdotool's keys go to that
window and on to the Wayland client the compositor has focused. Each starts
Xwayland, as a Plasma or GNOME session does, and the program is run with
both displays in its environment, as there.

Neither logs its protocol as weston does, so the dialog's state is read from
its accessibility tree: the desktop needs its accessibility bus."""

import json
import os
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
        self.desktop.xdotool("windowfocus", "--sync", found)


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


class NestedPrompt(Prompt):
    """One run of the program on a nested compositor."""

    def __init__(self, compositor):
        super().__init__(compositor.desktop, env=compositor.env, command=[PROGRAM, "Password:"])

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

    def keys(self):
        with open(self.log) as log:
            return log.read().count("KeyPress event")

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
        before = self.keys()
        self.desktop.xdotool("type", "--delay", "60", "--", text)
        if not wait_until(lambda: self.keys() - before >= len(text), 10):
            raise AssertionError(f"xev got {self.keys() - before} of {len(text)} keys")

    def close(self):
        self.process.terminate()
        self.process.wait()
