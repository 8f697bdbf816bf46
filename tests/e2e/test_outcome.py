"""How a run ends: one answer, whatever signals come while it goes out; and
with TAMSEL_ASKPASS_DEBUG=1, a run that ends with status 1 says why, in one
line on standard error. Without it (unset or any other value) nothing
changes: standard error stays empty."""

import os
import re
import signal
import subprocess
import time
import unittest

from harness import PROGRAM, X11, DesktopTest, Prompt, wait_until

DEBUG = {"TAMSEL_ASKPASS_DEBUG": "1"}


def line(reason):
    return f"tamsel-askpass: cancelled: {reason}\n".encode()


class Reasons(DesktopTest):
    def run_case(self, env, act, command=None):
        prompt = Prompt(self.desktop, env=dict(self.desktop.env, **env) if command else env,
                        command=command)
        act(prompt.wait_focused())
        prompt.finish()
        return prompt.process.returncode, prompt.output, prompt.errors

    def close_window(self, prompt):
        x11 = X11(self.desktop)
        x11.close_window(prompt.window())
        x11.close()

    def lose_display(self, prompt):
        self.desktop.xvfb.kill()
        self.desktop.xvfb.wait()

    def test_each_cause_gives_its_line(self):
        closed_stdout = ["sh", "-c", 'exec "$0" "$@" 1>&-', PROGRAM, "Password:"]
        cases = {
            "sigterm": ({}, lambda p: p.process.send_signal(signal.SIGTERM), "signal SIGTERM"),
            "sigint": ({}, lambda p: p.process.send_signal(signal.SIGINT), "signal SIGINT"),
            "sighup": ({}, lambda p: p.process.send_signal(signal.SIGHUP), "signal SIGHUP"),
            "escape": ({}, lambda p: p.type("half").key("Escape"), "Escape"),
            # Cancel's own key; Tab from the field passes the show-password toggle first.
            "cancel_button": ({}, lambda p: p.key("alt+c"), "Cancel button"),
            "window_closed": ({}, self.close_window, "window closed"),
            "write_failed": ({"command": closed_stdout}, lambda p: p.type("pw").key("Return"),
                             "write failed: standard output was closed at launch"),
            # Last: the X server does not come back. The detail is Qt's own
            # sentence, worded by whichever of its paths noticed the loss first.
            "display_lost": ({}, self.lose_display,
                             re.compile(r"display connection lost: The X11 connection broke\b.+")),
        }
        for name, (options, act, reason) in cases.items():
            with self.subTest(name):
                status, output, errors = self.run_case(DEBUG, act, options.get("command"))
                self.assertEqual((status, output), (1, b""))
                if isinstance(reason, re.Pattern):
                    self.assertRegex(errors, rb"\A" + line(reason.pattern) + rb"\Z")
                else:
                    self.assertEqual(errors, line(reason))

    def test_without_the_variable_nothing_reaches_standard_error(self):
        for value in (None, "0", "", "true", "yes"):
            with self.subTest(value=value):
                env = {} if value is None else {"TAMSEL_ASKPASS_DEBUG": value}
                result = self.run_case(env, lambda p: p.type("half").key("Escape"))
                self.assertEqual(result, (1, b"", b""))

    def test_an_answer_prints_nothing(self):
        prompt = Prompt(self.desktop, env=DEBUG).wait_focused().type("pw").key("Return")
        self.assertRun(prompt, 0, b"pw\n")


class CallerGone(DesktopTest):
    def test_parent_killed(self):
        parent = Prompt(self.desktop, env=dict(self.desktop.env, **DEBUG),
                        command=["sh", "-c", '"$0" "$@"; exit $?', PROGRAM, "Password:"])
        parent.wait_focused()
        parent.process.kill()
        parent.process.wait()
        # The program still holds the pipes: they close when it ends.
        self.assertEqual(parent.process.stderr.read(), line("parent process ended"))
        self.assertEqual(parent.process.stdout.read(), b"")
        parent.process.stdout.close()
        parent.process.stderr.close()

    def test_reader_closing_standard_output(self):
        prompt = Prompt(self.desktop, env=DEBUG).wait_focused()
        prompt.process.stdout.close()
        self.assertEqual(prompt.process.wait(timeout=15), 1)
        self.assertEqual(prompt.process.stderr.read(), line("reader closed standard output"))
        prompt.process.stderr.close()


class NoDisplay(unittest.TestCase):
    def test_no_display(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": ":99999", "QT_QPA_PLATFORM": "xcb", **DEBUG}
        result = subprocess.run([PROGRAM, "Password:"], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=30)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, b"", line("no display: could not connect to display :99999")))


class OneAnswer(DesktopTest):
    SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)

    def test_signals_during_a_blocked_write_change_nothing(self):
        """The reader's pipe is full before the program starts, so the line's
        write waits; signals sent again and again meanwhile change nothing."""
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        filler = 0
        try:
            while True:
                filler += os.write(write_end, b"f" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(write_end, True)
        program = subprocess.Popen([PROGRAM, "Password:"], env=dict(self.desktop.env, **DEBUG),
                                   stdin=subprocess.DEVNULL, stdout=write_end,
                                   stderr=subprocess.PIPE)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reader:
            self.assertTrue(wait_until(self.desktop.program_has_focus, 15), "typing-ready")
            self.desktop.xdotool("type", "--delay", "60", "pw")
            self.desktop.xdotool("key", "Return")
            time.sleep(0.5)
            self.assertIsNone(program.poll(), "the write waits for the reader")
            for _ in range(20):
                for number in self.SIGNALS:
                    program.send_signal(number)
                time.sleep(0.01)
            output = reader.read()
        self.assertEqual(program.wait(timeout=15), 0)
        self.assertEqual((len(output), output[filler:]), (filler + 3, b"pw\n"))
        self.assertEqual(program.stderr.read(), b"")
        program.stderr.close()

    def test_a_signal_right_after_return_ends_the_run_one_way(self):
        for run in range(10):
            with self.subTest(run=run):
                prompt = Prompt(self.desktop, env=DEBUG).wait_focused().type("pw")
                prompt.key("Return")
                prompt.process.send_signal(signal.SIGTERM)
                prompt.finish()
                result = (prompt.process.returncode, prompt.output, prompt.errors)
                self.assertIn(result, [(0, b"pw\n", b""), (1, b"", line("signal SIGTERM"))])


if __name__ == "__main__":
    unittest.main()
