"""Ends of a run that are not a button, and what the process leaves behind."""

import os
import re
import signal
import subprocess
import time
import unittest

from harness import PROGRAM, X11, DesktopTest, Prompt, wait_until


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


class CallerGone(DesktopTest):
    def test_reader_closing_standard_output_cancels(self):
        prompt = Prompt(self.desktop).wait_focused().type("half")
        started = time.monotonic()
        prompt.process.stdout.close()
        self.assertEqual(prompt.process.wait(timeout=15), 1)
        self.assertLess(time.monotonic() - started, 3, "the dialog outlived its reader")

    def test_a_caller_that_keeps_reading_changes_nothing(self):
        prompt = Prompt(self.desktop).wait_focused()
        time.sleep(1.5)
        self.assertIsNone(prompt.process.poll())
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


def writes_in(trace):
    """The traced calls that wrote to the file system. A call that failed
    changed nothing, and opening /dev/null for writing (where standard error
    goes) changes no file."""
    found = []
    for line in trace.splitlines():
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
        cases = {
            "with_runtime_dir": {},
            "without_runtime_dir": {"XDG_RUNTIME_DIR": None},
            "runtime_dir_missing": {"XDG_RUNTIME_DIR": self.desktop.path("absent")},
        }
        for name, change in cases.items():
            with self.subTest(name):
                env = {key: value for key, value in dict(self.desktop.env, **change).items()
                       if value is not None}
                log = self.desktop.path(f"strace-{name}")
                prompt = Prompt(self.desktop, env=env, command=[
                    "strace", "-f", "-qq", "-o", log, "-e",
                    "trace=" + ",".join(OPENING_CALLS + WRITING_CALLS), PROGRAM, "Password:"])
                prompt.wait_focused(timeout=60).type("pw").key("Return")
                self.assertEqual(prompt.finish(30), 0)
                self.assertEqual(prompt.output, b"pw\n")
                with open(log) as trace:
                    self.assertEqual(writes_in(trace.read()), [])
                self.assertFalse(os.path.exists(self.desktop.path("absent")))
                self.assertEqual(os.listdir(self.desktop.path("home")), [])


class KeyboardGrab(DesktopTest):
    def test_keyboard_is_grabbed_while_the_dialog_is_up(self):
        prompt = Prompt(self.desktop).wait_focused()
        x11 = X11(self.desktop)
        self.addCleanup(x11.close)
        self.assertTrue(wait_until(x11.keyboard_grabbed_by_another, timeout=5))
        prompt.key("Escape").finish()
        self.assertFalse(x11.keyboard_grabbed_by_another())


if __name__ == "__main__":
    unittest.main()
