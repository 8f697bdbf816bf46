"""Ends of a run that are not a button, and what the process leaves behind."""

import os
import re
import select
import shutil
import signal
import subprocess
import time
import types
import unittest

from harness import PROGRAM, X11, DesktopTest, Prompt, tracing, wait_until
from silent_bus import SilentBus


class Interrupted(DesktopTest):
    def test_termination_signals_cancel(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                prompt = Prompt(self.desktop).wait_focused().type("half a passw")
                prompt.process.send_signal(number)
                self.assertRun(prompt, 1, b"")

    def test_display_server_going_away_cancels(self):
        prompt = Prompt(self.desktop).wait_focused().type("secret")
        self.desktop.xvfb.kill()
        self.desktop.xvfb.wait()
        self.assertRun(prompt, 1, b"")


class SystemBusNeverAnswers(DesktopTest):
    """A system bus that takes the connection and never answers costs the
    dialog no more than the fingerprint question's deadline, also while the
    accessibility bridge connects to the session bus."""

    accessibility = True

    def test_dialog_is_typing_ready_within_a_second(self):
        bus = SilentBus(self.desktop.path("silent-system-bus"))
        self.addCleanup(bus.close)
        started = time.monotonic()
        prompt = Prompt(self.desktop, env={"DBUS_SYSTEM_BUS_ADDRESS": bus.address})
        prompt.wait_focused(timeout=60)
        elapsed = time.monotonic() - started
        print(f"typing-ready {elapsed:.3f} s after the start")
        self.assertLess(elapsed, 1.0)
        self.assertTrue(bus.held, "the program asked the silent bus")
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n")


class NoDisplay(unittest.TestCase):
    def test_without_any_display_ends_at_once(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        cases = {
            "nothing_set": {},
            "x11_display_absent": {"DISPLAY": ":99999"},
            "wayland_display_absent": {"WAYLAND_DISPLAY": "wayland-absent", "XDG_RUNTIME_DIR": "/"},
        }
        for name, env in cases.items():
            with self.subTest(name):
                started = time.monotonic()
                result = subprocess.run([PROGRAM, "Password:"], env={"PATH": "/usr/bin:/bin", **env},
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", b""))
                self.assertLess(time.monotonic() - started, 10)


# Calls that create, change, rename or remove a file or directory.
WRITING_CALLS = ("creat", "mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink",
                 "unlinkat", "rmdir", "link", "linkat", "symlink", "symlinkat", "truncate",
                 "ftruncate", "chmod", "fchmodat", "utimensat", "mknod", "mknodat")
OPENING_CALLS = ("open", "openat")


def whole_calls(trace):
    """The trace's lines, with a call that another thread interrupted
    ("<unfinished ...>") joined to the line where it resumed."""
    pending = {}
    for line in trace.splitlines():
        pid = line.split(None, 1)[0]
        if line.endswith("<unfinished ...>"):
            pending[pid] = line[: -len("<unfinished ...>")]
            continue
        resumed = re.match(r"\d+\s+<\.\.\. \w+ resumed>(.*)", line)
        if resumed and pid in pending:
            yield pending.pop(pid) + resumed.group(1)
        else:
            yield line
    yield from pending.values()


def writes_in(trace):
    """The traced calls that wrote to the file system. A call that failed
    changed nothing, and opening /dev/null for writing (where standard error
    goes) changes no file."""
    found = []
    for line in whole_calls(trace):
        if re.search(r"= -1 E", line):
            continue
        call = re.match(r"(?:\d+\s+)?(\w+)\(", line)
        if not call:
            continue
        name = call.group(1)
        if name in OPENING_CALLS:
            writing = re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", line)
            if writing and '"/dev/null"' not in line:
                found.append(line)
        elif name in WRITING_CALLS:
            found.append(line)
    return found


class WritesNoFile(DesktopTest):
    def test_whole_ok_run_writes_nothing(self):
        fresh = self.desktop.path("fresh-runtime")
        # A bus address that has libdbus run a command, which would leave a file.
        starter = self.desktop.path("bus-starter")
        with open(starter, "w") as script:
            script.write(f"#!/bin/sh\n: > '{fresh}/started'\n")
        os.chmod(starter, 0o755)
        cases = {
            "with_runtime_dir": {},
            "without_runtime_dir": {"XDG_RUNTIME_DIR": None},
            "runtime_dir_missing": {"XDG_RUNTIME_DIR": self.desktop.path("absent")},
            # GTK's theme would write dconf's files in the runtime directory.
            "gnome_fresh_runtime_dir": {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_RUNTIME_DIR": fresh},
            "kde_fresh_runtime_dir": {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
                                      "XDG_RUNTIME_DIR": fresh},
            "session_bus_by_command": {"DBUS_SESSION_BUS_ADDRESS": f"unixexec:path={starter}"},
            "accessibility_bus_by_command": {"AT_SPI_BUS_ADDRESS": f"unixexec:path={starter}"},
        }
        for name, change in cases.items():
            with self.subTest(name):
                shutil.rmtree(fresh, ignore_errors=True)
                os.makedirs(fresh, mode=0o700)
                env = {key: value for key, value in dict(self.desktop.env, **change).items()
                       if value is not None}
                log = self.desktop.path(f"strace-{name}")
                prompt = Prompt(self.desktop, env=env, command=[
                    *tracing(env, "-f", "-qq", "-o", log, "-e",
                             "trace=" + ",".join(OPENING_CALLS + WRITING_CALLS)),
                    PROGRAM, "Password:"])
                prompt.wait_focused(timeout=60).type("pw").key("Return")
                self.assertEqual(prompt.finish(30), 0)
                self.assertEqual(prompt.output, b"pw\n")
                with open(log) as trace:
                    self.assertEqual(writes_in(trace.read()), [])
                self.assertFalse(os.path.exists(self.desktop.path("absent")))
                self.assertEqual(os.listdir(self.desktop.path("home")), [])
                self.assertEqual(os.listdir(fresh), [])


# Calls that hand bytes to a descriptor.
SENDING_CALLS = ("write", "writev", "pwrite64", "pwritev", "pwritev2", "sendto", "sendmsg",
                 "sendmmsg")


def descriptor_target(pid, descriptor):
    """Where the process's descriptor points, or None when the process can't be
    read (it forbids ptrace access to itself; only root reads it anyway)."""
    try:
        return os.readlink(f"/proc/{pid}/fd/{descriptor}")
    except PermissionError:
        return None


class StandardDescriptors(DesktopTest):
    def test_descriptor_closed_at_launch(self):
        """A caller may start the program with 0, 1 or 2 closed; a file the
        program opens later must not take the number and get the line."""
        password = "sentinel-4711"
        line = (password + "\n").encode()
        cases = {"stdin": (0, 0, line), "stdout": (1, 1, b""), "stderr": (2, 0, line)}
        for name, (descriptor, status, output) in cases.items():
            with self.subTest(name):
                log = self.desktop.path(f"strace-{name}")
                prompt = Prompt(self.desktop, env=self.desktop.env, command=[
                    *tracing(self.desktop.env, "-f", "-qq", "-s", "256", "-o", log,
                             "-e", "trace=" + ",".join(SENDING_CALLS)),
                    "sh", "-c", f'exec "$0" "$@" {descriptor}>&-', PROGRAM, "Password:"])
                prompt.wait_focused(timeout=60)
                target = descriptor_target(self.desktop.focused_pid(), descriptor)
                prompt.type(password).key("Return")
                self.assertRun(prompt, status, output, timeout=30)
                with open(log) as trace:
                    sent = [entry for entry in trace if password in entry]
                expected = 0 if descriptor == 1 else 1
                self.assertEqual(len(sent), expected, sent)
                for entry in sent:
                    self.assertRegex(entry, r"^\d+\s+write\(1, ")
                self.assertIn(target, ("/dev/null", None))


class CallerGone(DesktopTest):
    """A caller that dies, or stops reading, leaves nobody to read the answer:
    a cancel."""

    BOUND = 3.0  # seconds from the caller's going to the program's end

    def become_subreaper(self):
        """Orphans below this test come here, so their status can be read."""
        import ctypes
        PR_SET_CHILD_SUBREAPER = 36
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0)
        self.addCleanup(libc.prctl, PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0)

    def test_parent_killed_while_the_dialog_is_open(self):
        self.become_subreaper()
        for run in range(3):
            with self.subTest(run=run):
                parent = Prompt(self.desktop, env=self.desktop.env,
                                command=["sh", "-c", '"$0" "$@"; exit $?', PROGRAM, "Password:"])
                parent.wait_focused().type("half a passw")
                sh = parent.process.pid
                with open(f"/proc/{sh}/task/{sh}/children") as children:
                    (program,) = map(int, children.read().split())
                ended = os.pidfd_open(program)
                self.addCleanup(os.close, ended)
                started = time.monotonic()
                parent.process.kill()
                parent.process.wait()
                ready, _, _ = select.select([ended], [], [], 15)
                elapsed = time.monotonic() - started
                self.assertTrue(ready, "the program outlived its parent")
                _, status = os.waitpid(program, 0)
                print(f"program ended {elapsed:.3f} s after its parent")
                self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                self.assertLess(elapsed, self.BOUND)
                self.assertEqual(parent.process.stdout.read(), b"")
                parent.process.stdout.close()
                parent.process.stderr.close()

    def test_reader_closing_standard_output_cancels(self):
        prompt = Prompt(self.desktop).wait_focused().type("half")
        started = time.monotonic()
        prompt.process.stdout.close()
        self.assertEqual(prompt.process.wait(timeout=15), 1)
        self.assertLess(time.monotonic() - started, self.BOUND, "the dialog outlived its reader")

    def test_a_caller_that_keeps_reading_changes_nothing(self):
        prompt = Prompt(self.desktop).wait_focused()
        time.sleep(1.5)
        self.assertIsNone(prompt.process.poll())
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n")

    def test_parent_gone_before_the_program_starts(self):
        """The parent dies as soon as it has started the program, mostly before
        the program has looked; the program has then been handed to init."""
        probe = subprocess.run(["sh", "-c", "sleep 30 >/dev/null 2>&1 & echo $!"],
                               capture_output=True, text=True)
        orphan = int(probe.stdout)
        with open(f"/proc/{orphan}/stat") as stat:
            adopter = int(stat.read().rsplit(")", 1)[1].split()[1])
        os.kill(orphan, signal.SIGKILL)
        if adopter != 1:
            self.skipTest("orphans here go to a subreaper, which passes for the parent")
        for run in range(5):
            with self.subTest(run=run):
                log = self.desktop.path(f"strace-orphan-{run}")
                started = time.monotonic()
                # The tracer sees the program's end even though it is no child of ours.
                traced = subprocess.run(
                    ["strace", "-f", "-e", "trace=none", "-o", log,
                     "sh", "-c", '"$0" "$@" & exit', PROGRAM, "Password:"],
                    env=self.desktop.env, stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=10)
                print(f"orphaned program ended {time.monotonic() - started:.3f} s after its start")
                self.assertEqual(traced.stdout, b"")
                with open(log) as trace:
                    ends = re.findall(r"^\d+\s+\+\+\+ (.*) \+\+\+$", trace.read(), re.M)
                self.assertEqual(sorted(ends), ["exited with 0", "exited with 1"])


class KeyboardGrab(DesktopTest):
    def test_keyboard_is_grabbed_while_the_dialog_is_up(self):
        prompt = Prompt(self.desktop).wait_focused()
        x11 = X11(self.desktop)
        self.addCleanup(x11.close)
        self.assertTrue(wait_until(x11.keyboard_grabbed_by_another, timeout=5))
        prompt.key("Escape").finish()
        self.assertFalse(x11.keyboard_grabbed_by_another())


class FocusEvents:
    """A plain X client's view of the focus changes of the prompts' windows,
    among them those that the start and end of a keyboard grab cause: a
    FocusOut of mode Ungrab on a window tells that its client has let the
    keyboard go while the focus is elsewhere, a FocusIn of mode Grab that it
    has taken the keyboard while the focus is elsewhere."""

    def __init__(self, desktop):
        from Xlib import display as xdisplay
        self.display = xdisplay.Display(desktop.display)
        self.seen = []

    def read(self):
        from Xlib import X
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type in (X.FocusIn, X.FocusOut):
                self.seen.append((event.window.id, event.type, event.mode))

    def watch(self, window_id):
        """From now on. What came before was an earlier window's that had
        the same number, before it went."""
        from Xlib import X
        self.display.sync()
        self.read()
        self.seen = [event for event in self.seen if event[0] != int(window_id)]
        window = self.display.create_resource_object("window", int(window_id))
        window.change_attributes(event_mask=X.FocusChangeMask)
        self.display.sync()

    def wait_for(self, event, failure, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            self.read()
            if event in self.seen:
                del self.seen[:self.seen.index(event) + 1]
                return
            if time.monotonic() > deadline:
                raise AssertionError(failure)
            select.select([self.display], [], [], max(0.0, deadline - time.monotonic()))

    def released(self, prompt):
        from Xlib import X
        self.wait_for((int(prompt.window_id), X.FocusOut, X.NotifyUngrab),
                      f"{prompt.question!r} never let the keyboard go")

    def grabbed(self, prompt):
        from Xlib import X
        self.wait_for((int(prompt.window_id), X.FocusIn, X.NotifyGrab),
                      f"{prompt.question!r} never took the keyboard back")

    def close(self):
        self.display.close()


class TwoPrompts(DesktopTest):
    """Two prompts at once under a window manager, as two sudo runs side by
    side: the keys go to the one the user sees, on top and active; the other
    gets its own answer once it is on top again or alone; the terminal, xev
    here, gets none, also when the window manager activates it meanwhile."""

    def setUp(self):
        super().setUp()
        self.desktop.start_window_manager()
        from nested import XClient
        self.terminal = XClient(types.SimpleNamespace(desktop=self.desktop, env=self.desktop.env))
        self.addCleanup(self.terminal.close)
        self.events = FocusEvents(self.desktop)
        self.addCleanup(self.events.close)

    def open(self, question):
        """A prompt that has come up, on top and active."""
        prompt = Prompt(self.desktop, arguments=(question,))
        if not wait_until(lambda: self.desktop.focused_pid() == prompt.process.pid
                          or prompt.process.poll() is not None, 15):
            raise AssertionError(f"{question} never took the focus")
        prompt.question, prompt.window_id = question, prompt.window()
        self.events.watch(prompt.window_id)
        self.prompts.append(prompt)
        return prompt

    def activate(self, window_id):
        self.desktop.xdotool("windowactivate", "--sync", window_id)

    def answer(self, prompt, text):
        """Types the answer into the prompt on top of the others."""
        self.assertTrue(wait_until(lambda: self.topmost_prompt() == prompt), "on top")
        self.assertRun(prompt.type(text).key("Return"), 0, text.encode() + b"\n")

    def topmost_prompt(self):
        """The running prompt highest in the window manager's stacking order."""
        listed = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"],
                                env=self.desktop.env, capture_output=True, text=True,
                                timeout=30).stdout
        stacking = [int(window, 16) for window in re.findall(r"0x[0-9a-f]+", listed)]
        running = {int(prompt.window_id): prompt for prompt in self.prompts
                   if prompt.process.poll() is None}
        on_top = [running[window] for window in stacking if window in running]
        return on_top[-1] if on_top else None

    def wait_active(self, prompt):
        if not wait_until(lambda: self.desktop.focused_pid() == prompt.process.pid, 15):
            raise AssertionError("the prompt never had the focus again")

    def newer_on_top(self):
        first = self.open("Password to install this update:")
        second = self.open("Password to move to the Trash:")
        self.events.released(first)
        self.answer(second, "trash")
        self.wait_active(first)
        self.answer(first, "update")

    def older_activated_again(self):
        first = self.open("Password to install this update:")
        second = self.open("Password to move to the Trash:")
        self.events.released(first)
        self.activate(first.window_id)
        self.events.released(second)
        self.answer(first, "update")
        self.wait_active(second)
        self.answer(second, "trash")

    def terminal_activated_between(self):
        first = self.open("Password to install this update:")
        second = self.open("Password to move to the Trash:")
        self.events.released(first)
        self.activate(self.terminal.window)
        self.answer(second, "trash")
        self.events.grabbed(first)
        self.answer(first, "update")

    def terminal_activated_while_typing(self):
        only = self.open("Password to install this update:")
        only.type("up")
        self.activate(self.terminal.window)
        self.assertRun(only.type("date").key("Return"), 0, b"update\n")

    def test_keys_reach_the_prompt_on_top(self):
        cases = {
            "newer_on_top": self.newer_on_top,
            "older_activated_again": self.older_activated_again,
            "terminal_activated_between": self.terminal_activated_between,
            "terminal_activated_while_typing": self.terminal_activated_while_typing,
        }
        for name, case in cases.items():
            self.prompts = []
            with self.subTest(name):
                try:
                    case()
                finally:
                    for prompt in self.prompts:
                        if prompt.process.poll() is None:
                            prompt.process.kill()
                            prompt.finish()
                self.assertEqual(self.terminal.keys(), 0, "the terminal got no key")


if __name__ == "__main__":
    unittest.main()
