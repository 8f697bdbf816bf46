"""A desktop of our own for end-to-end tests: an X server, a session bus with
the accessibility bus on it, and the installed program run as a user would.

Everything is started here and stopped when the test ends, so the tests need
no display or bus from the machine (CI has neither)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ.get("TAMSEL_ASKPASS", "")
FPRINT_STAND_IN = os.environ.get("TAMSEL_FPRINT_STAND_IN", "")


def wait_until(predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return None


def start_with_address(command, env=None):
    """Starts a daemon that prints its address on the first line."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env, text=True)
    return process, process.stdout.readline().strip()


class Desktop:
    """Xvfb, a session bus and the accessibility bus."""

    def __init__(self, accessibility=False, width=1024, height=768):
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="tamsel-e2e-", dir=os.environ.get("TAMSEL_E2E_SCRATCH"))
        os.chmod(self.scratch, 0o755)
        self.program = PROGRAM
        self.display, xvfb = self.start_x_server(width, height)
        self.xvfb = xvfb
        self.processes.append(xvfb)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.path("home"),
            "DISPLAY": self.display,
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            # No fingerprint service unless a test starts one.
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + self.path("no-system-bus"),
            "QT_QPA_PLATFORM": "xcb",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        for folder in ("home", "config", "runtime"):
            os.makedirs(self.path(folder), mode=0o700)
        if accessibility:
            self.start_accessibility()

    @staticmethod
    def start_x_server(width, height):
        """Xvfb on a display number of this process's own range, so that tests
        side by side never race for one. It never resets: a plain X server
        resets when its last client leaves, and a probe that came and went
        before the program connected would make it drop the program."""
        first = 100 + (os.getpid() * 16) % 30000
        for number in range(first, first + 64):
            read, write = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write), "-screen", "0",
                 f"{width}x{height}x24", "-nolisten", "tcp", "-ac", "-noreset"],
                pass_fds=[write], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as ready:
                if ready.readline().strip() == str(number):
                    return f":{number}", xvfb
            xvfb.wait()
        raise AssertionError("no free X display number")

    def path(self, name):
        return os.path.join(self.scratch, name)

    def start_accessibility(self):
        bus, address = start_with_address(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(launcher)
        # A desktop's accessibility bus is up before its applications start.
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        if not wait_until(lambda: subprocess.run(ask, env=self.env, capture_output=True).returncode == 0):
            raise AssertionError("the accessibility bus did not start")
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"

    def start_fingerprint_service(self, finger="right-index-finger"):
        """A private "system" bus with a stand-in fprintd that has a finger
        enrolled for the user running the program."""
        import pwd
        bus, address = start_with_address(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        user = pwd.getpwuid(os.getuid()).pw_name
        service = subprocess.Popen([FPRINT_STAND_IN, f"enrolled={user}:{finger}"], env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        self.processes.append(service)
        if service.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in fingerprint service did not start")

    def xdotool(self, *arguments, check=True):
        result = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {arguments} failed: {result.stderr}")
        return result.stdout.strip()

    def focused_pid(self):
        result = subprocess.run(["xdotool", "getwindowfocus", "getwindowpid"], env=self.env,
                                capture_output=True, text=True, timeout=10)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def program_has_focus(self):
        """True when the focused window is the program's, whoever started it
        (a tracer, sudo)."""
        pid = self.focused_pid()
        try:
            return pid is not None and os.path.samefile(f"/proc/{pid}/exe", self.program)
        except OSError:
            return False

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Prompt:
    """One run of the program on a desktop."""

    def __init__(self, desktop, arguments=("Password:",), env=None, command=None):
        """Runs the program, or a command that runs it (a tracer, sudo) with
        the environment it is given."""
        self.desktop = desktop
        self.process = subprocess.Popen(
            command or [PROGRAM, *arguments],
            env=env if command else dict(desktop.env, **(env or {})),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.output = None
        self.errors = None

    def wait_focused(self, timeout=15):
        """Waits until the dialog holds the keyboard focus: typing-ready."""
        found = wait_until(lambda: self.desktop.program_has_focus() or self.process.poll() is not None,
                           timeout)
        if self.process.poll() is not None:
            server = "running" if self.desktop.xvfb.poll() is None else "gone"
            raise AssertionError(f"the program ended early with status {self.process.returncode}"
                                 f" (X server {self.desktop.display} {server})")
        if not found:
            raise AssertionError("the dialog never took the keyboard focus")
        return self

    def type(self, text):
        # Non-ASCII letters are typed through a remapped key; a slower pace lets
        # the program see each new mapping before its key arrives.
        self.desktop.xdotool("type", "--delay", "60", "--", text)
        return self

    def key(self, *keys):
        self.desktop.xdotool("key", "--delay", "30", *keys)
        return self

    def window(self):
        return self.desktop.xdotool("getwindowfocus")

    def finish(self, timeout=15):
        try:
            self.output, self.errors = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.output, self.errors = self.process.communicate()
            raise AssertionError("the program did not end")
        return self.process.returncode


class DesktopTest(unittest.TestCase):
    accessibility = False

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=self.accessibility)
        self.addCleanup(self.desktop.close)

    def assertRun(self, prompt, status, output, timeout=15):
        self.assertEqual(prompt.finish(timeout), status)
        self.assertEqual(prompt.output, output)
        self.assertEqual(prompt.errors, b"", "nothing may reach standard error")


class X11:
    """What a plain X client can do to and learn about the dialog."""

    def __init__(self, desktop):
        from Xlib import display as xdisplay
        self.display = xdisplay.Display(desktop.display)

    def close_window(self, window_id):
        """Asks the window to close, as a window manager's close button does."""
        from Xlib import X, protocol
        window = self.display.create_resource_object("window", int(window_id))
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.display.flush()

    def wm_class(self, window_id):
        """The window's instance and class names."""
        window = self.display.create_resource_object("window", int(window_id))
        return window.get_wm_class()

    def keyboard_grabbed_by_another(self):
        """True when another client holds the keyboard grab."""
        from Xlib import X
        root = self.display.screen().root
        status = root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
        if status == X.GrabSuccess:
            self.display.ungrab_keyboard(X.CurrentTime)
            self.display.flush()
        return status == X.AlreadyGrabbed

    def close(self):
        self.display.close()


def accessibility_tree(desktop, pid, timeout=15):
    """The program's accessibility tree, once its dialog shows in it."""
    import json
    script = os.path.join(os.path.dirname(__file__), "atspi_dump.py")

    def dump():
        result = subprocess.run(["/usr/bin/python3", script, str(pid)], env=desktop.env,
                                capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            return None
        tree = json.loads(result.stdout)
        return tree if find_nodes(tree, role="push button") else None

    return wait_until(dump, timeout, interval=0.2)


def find_nodes(tree, **wanted):
    found = []
    if all(tree.get(key) == value for key, value in wanted.items()):
        found.append(tree)
    for child in tree["children"]:
        found.extend(find_nodes(child, **wanted))
    return found
