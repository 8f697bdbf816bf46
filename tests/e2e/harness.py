"""A desktop of our own for end-to-end tests: an X server, a session bus with
the accessibility bus on it, weston where a test wants Wayland, and the
installed program run as a user would.

Everything is started here and stopped when the test ends, so the tests need
no display or bus from the machine (CI has neither)."""

import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ.get("TAMSEL_ASKPASS", "")
FPRINT_STAND_IN = os.environ.get("TAMSEL_FPRINT_STAND_IN", "")
# Keys the tests type that Xvfb's US layout lacks. Without a key of its own,
# xdotool rebinds a spare key code for each one as it types, and a program
# that reads the new map after the key arrives (a loaded machine) gets
# nothing, or the key before. A user's layout holds its keys from the start.
EXTRA_KEYS = {"dead_acute": 0xFE51, "dead_diaeresis": 0xFE57, "adiaeresis": 0xE4, "ssharp": 0xDF,
              "EuroSign": 0x20AC, "oslash": 0xF8}


def wait_until(predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return None


def runs_program(pid, program):
    """True when the process runs the program. The program makes itself
    non-dumpable, which hides its /proc/PID/exe and maps from its own user
    (only root reads them); its command line stays readable to all, and the
    callers here (the tests, sh, strace, sudo) start it by its full path."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            first = cmdline.read().split(b"\0", 1)[0].decode(errors="replace")
        return os.path.isabs(first) and os.path.samefile(first, program)
    except OSError:
        return False


def process_maps(pid):
    """The text of the process's /proc/PID/maps, for tests of what it has
    loaded. Only root reads it for the non-dumpable program: another user
    reads it through sudo when sudo needs no password, and otherwise the
    calling test is skipped, with the reason."""
    path = f"/proc/{pid}/maps"
    try:
        with open(path) as maps:
            return maps.read()
    except PermissionError:
        pass
    if sudo_asks_nothing():
        result = subprocess.run(["sudo", "-n", "cat", path], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        if result.returncode == 0:
            return result.stdout
    raise unittest.SkipTest(f"the program's {path} is root's to read, and sudo asks for a password")


def tracing(env, *options):
    """The command that runs strace, with its options, on the command after it,
    in env. A tracer reads the buffers the program writes and the paths it
    opens only while the program is dumpable, or as root, and the program
    makes itself non-dumpable at once. So another user's strace runs as root
    through sudo, when sudo needs no password, and runs the command as that
    user; otherwise the calling test is skipped, with the reason."""
    if os.geteuid() == 0:
        return ["strace", *options]
    if not sudo_asks_nothing():
        raise unittest.SkipTest("tracing what the non-dumpable program writes needs root,"
                                " and sudo asks for a password")
    user = pwd.getpwuid(os.getuid()).pw_name
    return ["sudo", "-n", "env", "-i", *(f"{name}={value}" for name, value in env.items()),
            "strace", "-u", user, *options]


def sudo_asks_nothing():
    """True when this user may run a command as root through sudo, now, without
    a password."""
    return shutil.which("sudo") is not None and subprocess.run(
        ["sudo", "-n", "true"], stdin=subprocess.DEVNULL, capture_output=True,
        timeout=30).returncode == 0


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
        self.bind_extra_keys()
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

    def bind_extra_keys(self):
        from Xlib import display as xdisplay
        x = xdisplay.Display(self.display)
        try:
            first = x.display.info.min_keycode
            count = x.display.info.max_keycode - first + 1
            free = [first + index for index, syms in enumerate(x.get_keyboard_mapping(first, count))
                    if not any(syms)]
            if len(free) <= len(EXTRA_KEYS):
                raise AssertionError(f"the X server has {len(free)} free key codes, too few for "
                                     f"{len(EXTRA_KEYS)} keys and xdotool's own")
            # The highest free codes, clear of the ones xdotool takes as scratch.
            for code, keysym in zip(reversed(free), EXTRA_KEYS.values()):
                x.change_keyboard_mapping(code, [(keysym,)])
            x.sync()
        finally:
            x.close()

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

    def start_fingerprint_service(self, finger="right-index-finger", behaviour=()):
        """A private "system" bus with a stand-in fprintd that has a finger
        enrolled for the user running the program; behaviour: more of the
        stand-in's arguments ("delay=200"; "delay=line": a line written to
        its standard input lets the answer go)."""
        bus, address = start_with_address(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        user = pwd.getpwuid(os.getuid()).pw_name
        service = subprocess.Popen([FPRINT_STAND_IN, f"enrolled={user}:{finger}", *behaviour],
                                   env=self.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        self.processes.append(service)
        if service.stdout.readline().strip() != "ready":
            raise AssertionError("the stand-in fingerprint service did not start")
        return service

    def start_window_manager(self):
        """openbox, as a desktop's window manager: it frames, stacks and
        activates the windows. Ready once it announces itself on the root
        window."""
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        check = ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]
        if not wait_until(lambda: "window id" in subprocess.run(
                check, env=self.env, capture_output=True, text=True, timeout=30).stdout, 30):
            raise AssertionError("openbox did not start")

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
        return pid is not None and runs_program(pid, self.program)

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
        # A letter outside the layout and EXTRA_KEYS is still typed through a
        # rebound key; the slower pace gives the program time to see each map.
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


def mapped_files(pid):
    """The files the process has mapped (its libraries and plugins), read
    from /proc/PID/maps through process_maps."""
    return {fields[5].strip() for fields in
            (line.split(maxsplit=5) for line in process_maps(pid).splitlines())
            if len(fields) == 6}


class Weston:
    """weston on a desktop, with a protocol log that shows what the program's
    window is sent. Nested (the X11 backend) it is a window of the desktop's
    X server with a real seat, keyboard and pointer: xdotool's keys go to
    that window and on to the client weston has focused. Headless it has no
    seat at all. With no shell named, weston starts its desktop shell, and
    the desktop shell starts weston's text input and its input method
    (weston-keyboard, from weston.ini's [input-method] path, Debian's
    default here); the kiosk shell starts neither."""

    SOCKET = "wayland-tamsel"  # in the desktop's own runtime directory
    SHELL_SETTINGS = ""  # more lines of weston.ini's [shell]

    def __init__(self, desktop, backend="x11", shell=None):
        self.desktop = desktop
        self.log = desktop.path("weston.log")
        config = desktop.path("weston.ini")
        with open(config, "w") as file:
            # Nothing of the machine's own weston.ini; no lock screen that
            # would take the focus from the dialog.
            file.write("[shell]\nlocking=false\n" + self.SHELL_SETTINGS)
        command = ["weston", f"--backend={backend}-backend.so", f"--socket={self.SOCKET}",
                   f"--config={config}", "--idle-time=0", "--debug",
                   "--logger-scopes=log,proto", f"--log={self.log}"]
        if backend == "x11":
            command += ["--use-pixman", "--width=800", "--height=600"]
        if shell:
            command.append(f"--shell={shell}")
        self.process = subprocess.Popen(command, env=desktop.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desktop.processes.append(self.process)
        socket = os.path.join(desktop.env["XDG_RUNTIME_DIR"], self.SOCKET)
        if not wait_until(lambda: os.path.exists(socket) or self.process.poll() is not None, 30):
            raise AssertionError("weston did not start")
        if self.process.poll() is not None:
            raise AssertionError(f"weston ended with status {self.process.returncode}")
        if backend == "x11":
            self.focus_window()
        self.env = {name: value for name, value in desktop.env.items()
                    if name not in ("DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(WAYLAND_DISPLAY=self.SOCKET, XDG_SESSION_TYPE="wayland")

    def focus_window(self):
        """Gives weston's X window the X keyboard focus, so typed keys reach it."""
        window = wait_until(lambda: self.desktop.xdotool("search", "--class", "Weston Compositor",
                                                         check=False), 30)
        if not window:
            raise AssertionError("weston's window did not show")
        self.desktop.xdotool("windowfocus", "--sync", window.split()[0])

    def log_text(self, since=0):
        with open(self.log, errors="replace") as log:
            log.seek(since)
            return log.read()

    def log_size(self):
        return os.path.getsize(self.log)

    def offers(self, interface):
        """True once weston has announced the interface to a client."""
        announced = f'ev wl_registry@\\d+\\.global\\(\\d+, "{interface}"'
        return re.search(announced, self.log_text()) is not None

    def input_method_running(self):
        """True once weston-keyboard runs as weston's child and has bound the
        input method interface."""
        children = subprocess.run(["ps", "-o", "comm=", "--ppid", str(self.process.pid)],
                                  capture_output=True, text=True).stdout.split()
        bound = re.search(r'rq wl_registry@\d+\.bind\(\d+, "zwp_input_method_v1"', self.log_text())
        return "weston-keyboard" in children and bound is not None


class WaylandPrompt(Prompt):
    """One run of the program on weston. The run's part of weston's protocol
    log tells when its window drew and when it took the keyboard focus."""

    def __init__(self, weston, command=None):
        self.weston = weston
        self.since = weston.log_size()
        super().__init__(weston.desktop, env=weston.env, command=command or [PROGRAM, "Password:"])

    # weston 14 writes the client's process id after its name: "client 0x... (PID 12) rq".
    PID = r"(?: \(PID \d+\))?"

    def window_client(self, text):
        """weston's name for the client that made an application window: the program."""
        toplevel = re.search(rf"client (\w+){self.PID} rq xdg_surface@\d+\.get_toplevel\(", text)
        return toplevel and toplevel.group(1)

    def window_sees(self, *patterns):
        """True when the program's messages, sent or received, show the
        patterns one after the other; a pattern's groups can be used by
        those after it as {0}, {1}..."""
        text = self.weston.log_text(self.since)
        client = self.window_client(text)
        if client is None:
            return False
        position, groups = 0, ()
        for pattern in patterns:
            found = re.compile(f"client {client}{self.PID} {pattern.format(*groups)}").search(
                text, position)
            if not found:
                return False
            position, groups = found.end(), found.groups()
        return True

    def wait_for(self, patterns, failure, timeout):
        found = wait_until(lambda: self.window_sees(*patterns) or self.process.poll() is not None,
                           timeout)
        if self.process.poll() is not None:
            status = self.process.returncode
            cause = f" ({signal.Signals(-status).name})" if status < 0 else ""
            raise AssertionError(f"the program ended early with status {status}{cause}")
        if not found:
            raise AssertionError(failure)
        return self

    def wait_drawn(self, timeout=30):
        """Waits until the program has handed weston a picture of its window."""
        return self.wait_for([r"rq wl_surface@\d+\.attach\(wl_buffer@"],
                             "the dialog never drew its window", timeout)

    def wait_focused(self, timeout=30):
        """Waits until weston has given the window the keyboard focus and the
        program has taken up the active state that weston sends right after
        it: typing-ready as a user meets it. (Keys sent on the focus alone
        reach the field too, before its window is active.)"""
        return self.wait_for([r"ev wl_keyboard@\d+\.enter\(",
                              r"ev xdg_surface@(\d+)\.configure\((\d+)\)",
                              r"rq xdg_surface@{0}\.ack_configure\({1}\)"],
                             "the dialog never took the keyboard focus", timeout)

    def program_pid(self):
        """The program's process: the one started, or the one a tracer started."""
        children = subprocess.run(["ps", "-o", "pid=", "--ppid", str(self.process.pid)],
                                  capture_output=True, text=True).stdout.split()
        for pid in [str(self.process.pid), *children]:
            if runs_program(pid, PROGRAM):
                return int(pid)
        return None

    def uses_wayland_platform(self, timeout=10):
        """True when the program's window is weston's: in weston's log of
        this run, the client that made the application window gave it the
        program's app id. Qt on any other platform sends weston nothing."""
        return wait_until(lambda: self.window_sees(
            r'rq xdg_toplevel@\d+\.set_app_id\("tamsel-askpass"\)'), timeout) is True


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
        # A round trip: the server drops what a client sent if the client's
        # connection is closed before it has read the request.
        self.display.sync()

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
