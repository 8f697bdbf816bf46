"""The program natively on weston: with no DISPLAY and no QT_QPA_PLATFORM, Qt
picks its Wayland platform by itself, the dialog shows and takes typing, and
the ends of a run behave as on X11."""

import os
import signal
import time
import unittest

from harness import (PROGRAM, Desktop, WaylandPrompt, Weston, accessibility_tree, find_nodes,
                     wait_until)
from nested import KWin, Mutter, NestedPrompt, XClient


class WestonTest(unittest.TestCase):
    accessibility = True
    backend = "headless"
    shell = None  # weston's own default: its desktop shell

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=self.accessibility)
        self.addCleanup(self.desktop.close)
        self.weston = Weston(self.desktop, backend=self.backend, shell=self.shell)

    def assertShown(self, prompt):
        tree = accessibility_tree(self.desktop, prompt.process.pid)
        self.assertIsNotNone(tree, "the dialog never showed")
        self.assertEqual(len(find_nodes(tree, role="password text")), 1)
        self.assertTrue(prompt.uses_wayland_platform(), "Qt chose its Wayland platform")

    def assertCancelled(self, prompt):
        prompt.finish()
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors), (1, b"", b""))


class Wayland(WestonTest):
    """Headless, with the kiosk shell."""

    shell = "kiosk-shell.so"

    def start(self):
        prompt = WaylandPrompt(self.weston)
        self.assertShown(prompt)
        return prompt

    def test_dialog_shows_natively_and_a_signal_cancels(self):
        prompt = self.start()
        prompt.process.send_signal(signal.SIGTERM)
        self.assertCancelled(prompt)

    def test_the_app_id_names_the_desktop_entry(self):
        prompt = self.start()
        self.assertTrue(wait_until(lambda: prompt.window_sees(
            r'rq xdg_toplevel@\d+\.set_app_id\("tamsel-askpass"\)')), "app id tamsel-askpass")
        prompt.process.send_signal(signal.SIGTERM)
        self.assertCancelled(prompt)

    def test_compositor_going_away_cancels(self):
        prompt = self.start()
        self.weston.process.kill()
        self.weston.process.wait()
        self.assertCancelled(prompt)


class DesktopShell(WestonTest):
    """weston's defaults on its headless backend: the desktop shell, which
    offers text input for its input method, and no seat, so no keyboard."""

    def test_dialog_shows_without_a_keyboard_and_a_signal_cancels(self):
        self.assertTrue(wait_until(lambda: self.weston.offers("zwp_text_input_manager_v1"), 30))
        self.assertFalse(self.weston.offers("wl_seat"))
        prompt = WaylandPrompt(self.weston).wait_drawn()
        self.assertShown(prompt)
        prompt.process.send_signal(signal.SIGTERM)
        self.assertCancelled(prompt)


class NestedWeston(WestonTest):
    """weston's X11 backend as a window of the test's Xvfb, with its desktop
    shell: a real seat, typed into with xdotool.

    Ending a run can race with Qt's Wayland event thread and hang for good,
    in some runs only, so each answer is given many times in a row, at
    several moments after the dialog took the focus (answers given at once
    were not seen to hang). A run that has not ended ANSWER_TIMEOUT seconds
    after its answer has hung: it is killed and counted. There is no
    accessibility bus here: with one up, the race was not seen either."""

    accessibility = False
    backend = "x11"
    MOMENTS = (0.0, 0.3, 0.6, 0.9, 1.2)
    ANSWER_TIMEOUT = 15
    HANGS_BEFORE_GIVING_UP = 3

    def answer_runs(self, runs, answer, status, output):
        faults = []
        hangs = 0
        for run in range(1, runs + 1):
            moment = self.MOMENTS[run % len(self.MOMENTS)]
            prompt = WaylandPrompt(self.weston).wait_focused()
            self.assertTrue(prompt.uses_wayland_platform(), "Qt chose its Wayland platform")
            time.sleep(moment)
            answer(prompt)
            try:
                prompt.finish(self.ANSWER_TIMEOUT)
            except AssertionError:
                hangs += 1
                faults.append(f"run {run}, answered {moment:.1f} s after the focus: hung, killed"
                              f" after {self.ANSWER_TIMEOUT} s with {prompt.output!r} written")
                if hangs == self.HANGS_BEFORE_GIVING_UP:
                    break
                continue
            result = (prompt.process.returncode, prompt.output, prompt.errors)
            if result != (status, output, b""):
                faults.append(f"run {run}: status, output, errors {result}")
        if faults:
            self.fail(f"{len(faults)} of {run} runs went wrong:\n" + "\n".join(faults))

    def test_typed_password_comes_back_exactly(self):
        # ASCII only: xdotool types a letter that the X keymap lacks through a
        # keycode it remaps for the moment, and weston does not take that
        # remapping up, so such a letter never arrives (X11 tests type them).
        self.answer_runs(10, lambda prompt: prompt.type("Open Sesame 42!").key("Return"),
                         0, b"Open Sesame 42!\n")

    def test_escape_cancels(self):
        self.answer_runs(20, lambda prompt: prompt.key("Escape"), 1, b"")

    def test_a_late_hint_grows_the_window_and_leaves_the_typing_alone(self):
        if os.path.exists("/etc/pam.d/sudo_local"):
            self.skipTest("this machine has a sudo_local of its own")
        self.desktop.start_fingerprint_service(behaviour=("delay=200",))
        self.weston.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"]
        prompt = WaylandPrompt(self.weston).wait_focused()
        prompt.type("ab")
        # Qt gives the fixed-size window's size as its minimum, then a taller one.
        sized = r"rq xdg_toplevel@\d+\.set_min_size\((\d+), (\d+)\)"
        taller = r"rq xdg_toplevel@\d+\.set_min_size\({0}, (?!{1}\))\d+\)"
        prompt.wait_for([sized, taller], "the window never grew", 30)
        prompt.type("cd").key("Return")
        self.assertEqual(prompt.finish(), 0)
        self.assertEqual((prompt.output, prompt.errors), (b"abcd\n", b""))

    def test_return_on_an_empty_field_gives_a_lone_line_feed(self):
        self.answer_runs(20, lambda prompt: prompt.key("Return"), 0, b"\n")


class NestedDesktopCompositor(unittest.TestCase):
    """KDE's or GNOME's compositor nested in the test's Xvfb, with Xwayland.
    As where a user types `sudo` in a terminal, an X client has the focus and
    has been typed into when the dialog starts; each answer is given a few
    times in a row, a second after the dialog took the focus."""

    compositor = None
    RUNS = 4

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=True)
        self.addCleanup(self.desktop.close)
        self.nested = self.compositor(self.desktop)
        self.terminal = XClient(self.nested)
        self.addCleanup(self.terminal.close)

    def answer_runs(self, answer, status, output):
        for run in range(1, self.RUNS + 1):
            with self.subTest(run=run):
                self.terminal.type_into("ls\n")
                prompt = NestedPrompt(self.nested).wait_focused()
                self.assertTrue(prompt.uses_wayland_platform(), "Qt chose its Wayland platform")
                time.sleep(1)
                answer(prompt)
                prompt.finish()
                self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors),
                                 (status, output, b""))

    def test_typed_password_comes_back_exactly(self):
        self.answer_runs(lambda prompt: prompt.type("Open Sesame 42!").key("Return"),
                         0, b"Open Sesame 42!\n")

    def test_escape_cancels(self):
        self.answer_runs(lambda prompt: prompt.type("secret").key("Escape"), 1, b"")

    def test_return_on_an_empty_field_gives_a_lone_line_feed(self):
        self.answer_runs(lambda prompt: prompt.key("Return"), 0, b"\n")

    def test_dropped_by_the_compositor_cancels(self):
        # A client that reads none of its events while they pile up (here: a
        # stopped one, typed into) is dropped by the compositor, which runs
        # on; Qt then ends the process itself, with status 1.
        self.terminal.type_into("ls\n")
        prompt = NestedPrompt(self.nested).wait_focused().type("abcd")
        prompt.process.send_signal(signal.SIGSTOP)
        try:
            self.desktop.xdotool("type", "--delay", "2", "x" * 1000)
        finally:
            prompt.process.send_signal(signal.SIGCONT)
        prompt.finish()
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors), (1, b"", b""))
        self.assertIsNone(self.nested.process.poll(), "the compositor runs on")


class NestedKWin(NestedDesktopCompositor):
    compositor = KWin


class NestedMutter(NestedDesktopCompositor):
    compositor = Mutter


if __name__ == "__main__":
    unittest.main()
