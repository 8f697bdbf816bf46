"""The program natively on weston: with no DISPLAY and no QT_QPA_PLATFORM, Qt
picks its Wayland platform by itself, the dialog shows and takes typing, and
the ends of a run behave as on X11."""

import copy
import os
import re
import signal
import subprocess
import time
import unittest

from harness import (PROGRAM, Desktop, WaylandPrompt, Weston, accessibility_tree, find_nodes,
                     wait_until)
from nested import KWin, Mutter, NestedPrompt, StrictMutter, TokenTerminal, XClient
from screen import Screen


def caps_lock_sign(desktop, prompt):
    """The Caps Lock sign's nodes that show, in the dialog's accessibility tree."""
    tree = accessibility_tree(desktop, prompt.process.pid) or {"children": []}
    return [node for node in find_nodes(tree, name="Caps Lock is on")
            if "showing" in node["states"]]


FRAME_CALLBACK_DELAY = os.environ.get("TAMSEL_FRAME_CALLBACK_DELAY", "")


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
        service = self.desktop.start_fingerprint_service(behaviour=("delay=line",))
        self.weston.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"]
        prompt = WaylandPrompt(self.weston).wait_focused()
        prompt.type("ab")
        service.stdin.write("answer\n")
        service.stdin.flush()
        # Qt gives the fixed-size window's size as its minimum, then a taller one.
        sized = r"rq xdg_toplevel@\d+\.set_min_size\((\d+), (\d+)\)"
        taller = r"rq xdg_toplevel@\d+\.set_min_size\({0}, (?!{1}\))\d+\)"
        prompt.wait_for([sized, taller], "the window never grew", 30)
        prompt.type("cd").key("Return")
        self.assertEqual(prompt.finish(), 0)
        self.assertEqual((prompt.output, prompt.errors), (b"abcd\n", b""))

    def test_return_on_an_empty_field_gives_a_lone_line_feed(self):
        self.answer_runs(20, lambda prompt: prompt.key("Return"), 0, b"\n")

    def test_dropped_by_the_compositor_cancels(self):
        # weston keeps no more for a client than libwayland's default, on
        # Debian 12 and 13 alike: a stopped client, typed into, is dropped,
        # weston runs on, and Qt ends the process with status 1.
        prompt = WaylandPrompt(self.weston).wait_focused().type("abcd")
        prompt.process.send_signal(signal.SIGSTOP)
        try:
            self.desktop.xdotool("type", "--delay", "2", "x" * 1000)
        finally:
            prompt.process.send_signal(signal.SIGCONT)
        self.assertCancelled(prompt)
        self.assertIsNone(self.weston.process.poll(), "the compositor runs on")


class CapsLockOnWeston(WestonTest):
    """Nested weston with the accessibility bus, to read the field's sign."""

    backend = "x11"

    def test_caps_lock_on_before_start_shows_the_sign_at_once(self):
        self.desktop.xdotool("key", "Caps_Lock")
        prompt = WaylandPrompt(self.weston).wait_focused()
        self.assertTrue(wait_until(lambda: caps_lock_sign(self.desktop, prompt), 15),
                        "the sign shows before any key")
        prompt.key("Caps_Lock")
        self.assertTrue(wait_until(lambda: not caps_lock_sign(self.desktop, prompt), 15),
                        "and goes with Caps Lock")
        prompt.type("ab").key("Return")
        prompt.finish()
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors),
                         (0, b"ab\n", b""))


class TwoPromptsWeston(WestonTest):
    """Two prompts at once on weston nested in Xvfb, as two sudo runs side
    by side: the keys go to the newer one, which weston has activated over
    the older; the older gets its own once it is active again."""

    accessibility = False
    backend = "x11"

    def wait_focused_again(self, prompt, since):
        """Waits until weston gives the prompt's window the keyboard focus
        again, after the log's first `since` bytes."""
        client = prompt.window_client(self.weston.log_text(prompt.since))
        entered = re.compile(rf"client {client}{prompt.PID} ev wl_keyboard@\d+\.enter\(")
        if not wait_until(lambda: entered.search(self.weston.log_text(since)), 30):
            raise AssertionError("the older prompt never had the focus again")

    def test_keys_reach_the_prompt_on_top(self):
        older = WaylandPrompt(self.weston, command=[PROGRAM, "Password to install this update:"])
        older.wait_focused()
        newer = WaylandPrompt(self.weston, command=[PROGRAM, "Password to move to the Trash:"])
        newer.wait_focused()
        since = self.weston.log_size()
        newer.type("trash").key("Return")
        self.assertEqual((newer.finish(), newer.output, newer.errors), (0, b"trash\n", b""))
        self.assertIsNone(older.process.poll(), "the older prompt is still up")
        self.wait_focused_again(older, since)
        older.type("update").key("Return")
        self.assertEqual((older.finish(), older.output, older.errors), (0, b"update\n", b""))


class DesktopCompositorTest(unittest.TestCase):
    """KDE's or GNOME's compositor nested in the test's Xvfb, with Xwayland."""

    compositor = None

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=True)
        self.addCleanup(self.desktop.close)
        self.nested = self.compositor(self.desktop)


class NestedDesktopCompositor(DesktopCompositorTest):
    """As where a user types `sudo` in a terminal, an X client has the focus
    and has been typed into when the dialog starts; each answer is given a
    few times in a row, a second after the dialog took the focus."""

    RUNS = 4

    def setUp(self):
        super().setUp()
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
        # on; Qt then ends the process itself, with status 1. KWin 6.3 and
        # mutter 48 keep far more for a client (up to 1 MiB) than this typing
        # fills: there the program answers again once it runs, takes Return
        # and gives every letter, and the row has nothing to see.
        self.terminal.type_into("ls\n")
        prompt = NestedPrompt(self.nested).wait_focused().type("abcd")
        typed = 1000
        prompt.process.send_signal(signal.SIGSTOP)
        try:
            self.desktop.xdotool("type", "--delay", "2", "x" * typed)
        finally:
            prompt.process.send_signal(signal.SIGCONT)
        wait_until(lambda: prompt.process.poll() is not None or prompt.field_states(), 60,
                   interval=0.2)
        if prompt.process.poll() is None:
            prompt.key("Return")
        prompt.finish()
        if (prompt.process.returncode, prompt.output) == (0, b"abcd" + b"x" * typed + b"\n"):
            self.skipTest(f"{self.nested.SOCKET} kept every event for the stopped program")
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors), (1, b"", b""))
        self.assertIsNone(self.nested.process.poll(), "the compositor runs on")


    def test_caps_lock_on_before_start_shows_the_sign_at_once(self):
        self.terminal.type_into("ls\n")
        self.desktop.xdotool("key", "Caps_Lock")
        prompt = NestedPrompt(self.nested).wait_focused()
        self.assertTrue(wait_until(lambda: caps_lock_sign(self.desktop, prompt), 15),
                        "the sign shows before any key")
        prompt.type("ab").key("Return")
        prompt.finish()
        # Caps Lock still on: the letters came in as capitals.
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors),
                         (0, b"AB\n", b""))


class NestedKWin(NestedDesktopCompositor):
    compositor = KWin


class NestedMutter(NestedDesktopCompositor):
    compositor = Mutter


class RepeatedAnswers:
    """Escape, Return and closing, given in turn run after run, each right
    after a burst of typing: every key redraws the field, so the answer comes
    while the window's frames are on their way. Hiding the window then once
    raced with Qt's frame-callback thread (Qt 6.4 destroyed the pending frame
    callback on both threads) and libwayland aborted the program, in one run
    of thousands; TAMSEL_FRAME_CALLBACK_DELAY names a library, preloaded, that
    widens the race so that such a run aborts in most runs. With the
    diagnostic asked for, each run says how it ended, so an abort, which ends
    as a cancel, shows as "aborted" and not as the answer's own reason."""

    RUNS = None
    CLOSES = False  # whether close_window works on this compositor
    ANSWER_TIMEOUT = 15
    HANGS_BEFORE_GIVING_UP = 3
    TYPED = "abcdef"

    def start(self):
        """A run of the program, its field focused, in program_env."""
        raise NotImplementedError

    @staticmethod
    def program_env():
        """The diagnostic on, and the race widened where the library is named."""
        env = {"TAMSEL_ASKPASS_DEBUG": "1"}
        if FRAME_CALLBACK_DELAY:
            asan = [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]
            env.update(LD_PRELOAD=FRAME_CALLBACK_DELAY, ASAN_OPTIONS=":".join(filter(None, asan)))
        return env

    def close_window(self, prompt):
        """The compositor asks the window to close, as its close button does."""
        raise NotImplementedError

    def type_then(self, prompt, *keys):
        prompt.desktop.xdotool("key", "--delay", "10", *self.TYPED, *keys)

    def answers(self):
        answers = [
            ("Escape", lambda prompt: self.type_then(prompt, "Escape"), 1, b"",
             b"tamsel-askpass: cancelled: Escape\n"),
            ("Return", lambda prompt: self.type_then(prompt, "Return"), 0,
             f"{self.TYPED}\n".encode(), b"")]
        if self.CLOSES:
            def close(prompt):
                self.type_then(prompt)
                self.close_window(prompt)
            answers.append(("close", close, 1, b"", b"tamsel-askpass: cancelled: window closed\n"))
        return answers

    def test_each_answer_ends_its_run_as_given(self):
        answers = self.answers()
        faults = []
        hangs = 0
        for run in range(1, self.RUNS + 1):
            name, answer, status, output, line = answers[run % len(answers)]
            prompt = self.start()
            answer(prompt)
            try:
                prompt.finish(self.ANSWER_TIMEOUT)
            except AssertionError:
                hangs += 1
                faults.append(f"run {run}, {name}: hung, killed after {self.ANSWER_TIMEOUT} s")
                if hangs == self.HANGS_BEFORE_GIVING_UP:
                    break
                continue
            result = (prompt.process.returncode, prompt.output, prompt.errors)
            if result != (status, output, line):
                faults.append(f"run {run}, {name}: status, output, errors {result}")
        if faults:
            self.fail(f"{len(faults)} of {run} runs went wrong:\n" + "\n".join(faults))


class RepeatedOnWeston(RepeatedAnswers, WestonTest):
    """Nested weston, as NestedWeston. Its desktop shell has no key or
    request that closes a window."""

    accessibility = False
    backend = "x11"
    RUNS = 100

    def start(self):
        self.weston.env.update(self.program_env())
        return WaylandPrompt(self.weston).wait_focused()


class RepeatedOnDesktopCompositor(RepeatedAnswers, DesktopCompositorTest):
    RUNS = 51
    CLOSES = True

    def setUp(self):
        super().setUp()
        self.nested.env.update(self.program_env())

    def start(self):
        return NestedPrompt(self.nested).wait_focused()


class RepeatedOnKWin(RepeatedOnDesktopCompositor):
    """KWin runs without its global shortcuts, Alt+F4 among them: a script
    of its own closes the window, as its Close Window action does."""

    compositor = KWin

    def close_window(self, prompt):
        script = self.desktop.path(f"close-{prompt.process.pid}.js")
        with open(script, "w") as file:
            # KWin 6 names the list windowList, KWin 5 clientList.
            file.write("const windows = workspace.windowList ? workspace.windowList()"
                       " : workspace.clientList();\n"
                       "for (const window of windows) {\n"
                       f"    if (window.pid === {prompt.process.pid}) window.closeWindow();\n"
                       "}\n")
        # Loaded under a name of its own: KWin reads a script as it starts it,
        # after the call returns, and starts each name once.
        for call in (["loadScript", f"string:{script}", f"string:close-{prompt.process.pid}"],
                     ["start"]):
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                            "/Scripting", f"org.kde.kwin.Scripting.{call[0]}", *call[1:]],
                           env=self.desktop.env, check=True, capture_output=True, timeout=30)


class RepeatedOnMutter(RepeatedOnDesktopCompositor):
    compositor = Mutter

    def close_window(self, prompt):
        prompt.key("alt+F4")


class StrictFocus(unittest.TestCase):
    """mutter with focus-new-windows='strict' and a terminal focused: the
    dialog gets the keyboard when the caller hands over a token from the
    user's key press, under either name, and not without one. Each way is
    run a few times in a row."""

    RUNS = 3

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=True)
        self.addCleanup(self.desktop.close)
        self.nested = StrictMutter(self.desktop)
        self.terminal = TokenTerminal(self.nested)
        self.addCleanup(self.terminal.close)

    def test_a_token_from_the_users_key_gets_the_keyboard(self):
        for name in ("XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"):
            for run in range(1, self.RUNS + 1):
                with self.subTest(name=name, run=run):
                    before = self.terminal.count_keys()
                    prompt = NestedPrompt(self.nested, env={name: self.terminal.token()})
                    prompt.wait_focused().type("Open Sesame").key("Return")
                    prompt.finish()
                    self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors),
                                     (0, b"Open Sesame\n", b""))
                    self.terminal.wait_focused()
                    self.assertEqual(self.terminal.count_keys(), before,
                                     "no key went to the terminal")

    def test_without_a_token_the_keys_stay_with_the_terminal(self):
        # What the rule does to any new window: the reason callers hand
        # over a token.
        before = self.terminal.count_keys()
        prompt = NestedPrompt(self.nested)
        self.assertIsNotNone(accessibility_tree(self.desktop, prompt.process.pid),
                             "the dialog showed")
        self.desktop.xdotool("type", "pw")
        self.assertEqual(self.terminal.count_keys(), before + 2)
        prompt.process.send_signal(signal.SIGTERM)
        prompt.finish()
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors), (1, b"", b""))


class StillWeston(Weston):
    """weston without its panel, whose clock would change the screen, and
    without its fade in at start."""

    SHELL_SETTINGS = "panel-position=none\nstartup-animation=none\n"

    def __init__(self, desktop):
        super().__init__(desktop)
        # Its desktop shell tells it so once the background is up.
        if not wait_until(lambda: re.search(r"desktop_ready\(", self.log_text()), 30):
            raise AssertionError("weston's desktop never got ready")


class Frames(unittest.TestCase):
    """The window's frame and place, as a user sees them on the screen: where
    the compositor draws no frame (weston, mutter, kwin without a decoration
    plugin), the dialog's own title bar says Tamsel, moves the window when
    dragged and closes it with its button; where it draws one (kwin with
    Breeze), the frame is the compositor's alone."""

    compositor_draws_frames = False
    DRAG = (80, 60)

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=True)
        self.addCleanup(self.desktop.close)
        self.compositor = self.start_compositor()
        self.screen = Screen(self.desktop)

    def start_compositor(self):
        raise NotImplementedError

    def start_prompt(self, env=None):
        raise NotImplementedError

    def show(self, env=None):
        """Starts the program and waits until its window stands still on the
        screen at its own size; returns the prompt, the window's box on the
        screen and its accessibility tree."""
        self.screen.park_pointer()
        before = self.screen.picture()
        prompt = self.start_prompt(env)
        tree = accessibility_tree(self.desktop, prompt.process.pid)
        self.assertIsNotNone(tree, "the dialog never showed")

        def window_size():
            # Read anew with each picture: on a busy machine the first
            # reading may come before the window's last layout.
            nonlocal tree
            tree = accessibility_tree(self.desktop, prompt.process.pid) or tree
            return tuple(tree["children"][0]["extents"][2:])

        if self.compositor_draws_frames:
            def framed(box):
                # A title bar above the window at least.
                width, height = window_size()
                return box[2] >= width and box[3] >= height + 20
            box = self.screen.wait_settled(before, framed)
        else:
            box = self.screen.wait_settled(before, lambda box: box[2:] == window_size())
        self.assertIsNotNone(box, "the window never showed on the screen")
        return prompt, before, box, tree

    def assertRun(self, prompt, status, output, errors=b""):
        prompt.finish()
        self.assertEqual((prompt.process.returncode, prompt.output, prompt.errors),
                         (status, output, errors))

    def title_bar_nodes(self, tree):
        return (find_nodes(tree, role="label", name="Tamsel"),
                find_nodes(tree, role="push button", name="Close"))

    def test_the_title_bar_says_tamsel_and_names_its_close_button(self):
        prompt, _, box, tree = self.show()
        titles, closers = self.title_bar_nodes(tree)
        if self.compositor_draws_frames:
            self.assertEqual((titles, closers), ([], []), "no title bar of the dialog's own")
        else:
            self.assertEqual((len(titles), len(closers)), (1, 1), "a title and a close button")
            # At the top, above everything else in the window.
            title_y = titles[0]["extents"][1]
            field_y = find_nodes(tree, role="password text")[0]["extents"][1]
            self.assertLess(title_y, field_y)
        prompt.process.send_signal(signal.SIGTERM)
        self.assertRun(prompt, 1, b"")

    def test_dragged_by_its_title_bar_the_window_moves(self):
        if self.compositor_draws_frames:
            self.skipTest("the compositor's own frame")
        prompt, before, box, _ = self.show()
        start = (box[0] + 30, box[1] + 8)
        self.desktop.xdotool("mousemove", "--sync", *map(str, start))
        self.desktop.xdotool("mousedown", "1")
        self.wait_moving(prompt)
        # A busy client asks for the move late, and the compositor follows
        # only the pointer's motion after that: the pointer creeps until the
        # window follows it, then the whole drag.
        creep = self.creep_until_following(before, box, start)
        self.assertIsNotNone(creep, "the window did not follow the pointer")
        steps = 10
        for step in range(1, steps + 1):
            self.desktop.xdotool(
                "mousemove", "--sync", *(str(start[i] + creep[i] + self.DRAG[i] * step // steps)
                                         for i in (0, 1)))
        self.desktop.xdotool("mouseup", "1")
        self.screen.park_pointer()
        moved = self.screen.wait_settled(before, lambda found: found[:2] != box[:2])
        self.assertIsNotNone(moved, "the window did not move")
        self.assertEqual(moved[2:], box[2:], "the same window")
        self.assertMovedBy((moved[0] - box[0], moved[1] - box[1]), creep)
        prompt.process.send_signal(signal.SIGTERM)
        self.assertRun(prompt, 1, b"")

    CREEP = (4, 3)

    def creep_until_following(self, before, box, start):
        """How far the pointer crept before the window was seen to follow it;
        None where it never did."""
        for step in range(1, 26):
            creep = (self.CREEP[0] * step, self.CREEP[1] * step)
            self.desktop.xdotool("mousemove", "--sync", str(start[0] + creep[0]),
                                 str(start[1] + creep[1]))
            found = self.screen.changed_box(before, self.screen.picture())
            if found is not None and found[:2] != box[:2]:
                return creep
        return None

    def wait_moving(self, prompt):
        """Where the compositor's log shows the move starting, it waits for it."""

    def assertMovedBy(self, moved, creep):
        """Moved the pointer's way by the whole drag, and by no more than the
        pointer went: the creep before the window followed may be lost."""
        for axis in (0, 1):
            self.assertGreaterEqual(moved[axis], self.DRAG[axis], f"moved by {moved}")
            self.assertLessEqual(moved[axis], self.DRAG[axis] + creep[axis], f"moved by {moved}")

    def test_its_close_button_cancels_as_the_window_managers_close_does(self):
        if self.compositor_draws_frames:
            self.skipTest("the compositor's own frame")
        prompt, _, box, tree = self.show(env={"TAMSEL_ASKPASS_DEBUG": "1"})
        window = tree["children"][0]["extents"]
        closers = self.title_bar_nodes(tree)[1]
        self.assertEqual(len(closers), 1, "a close button")
        button = closers[0]["extents"]
        x = box[0] + button[0] - window[0] + button[2] // 2
        y = box[1] + button[1] - window[1] + button[3] // 2
        self.desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        self.assertRun(prompt, 1, b"", b"tamsel-askpass: cancelled: window closed\n")


class FramesWeston(Frames):
    def start_compositor(self):
        return StillWeston(self.desktop)

    def start_prompt(self, env=None):
        return WaylandPrompt(self.compositor, command=None if env is None else [
            "env", *(f"{name}={value}" for name, value in env.items()), PROGRAM, "Password:"])

    def wait_moving(self, prompt):
        prompt.wait_for([r"rq xdg_toplevel@\d+\.move\("], "the window was not moved", 30)

    def assertMovedBy(self, moved, creep):
        # The move started before the pointer did: the whole way.
        self.assertEqual(moved, (self.DRAG[0] + creep[0], self.DRAG[1] + creep[1]))


class NestedFrames(Frames):
    def start_prompt(self, env=None):
        nested = self.compositor
        if env:
            nested = copy.copy(nested)
            nested.env = dict(nested.env, **env)
        return NestedPrompt(nested).wait_focused()


class FramesMutter(NestedFrames):
    def start_compositor(self):
        return Mutter(self.desktop)

    def test_the_window_opens_centred_on_the_monitor(self):
        """As GNOME's own dialogs: the window's middle is the output's."""
        prompt, _, box, _ = self.show()
        output = self.compositor.output_geometry()
        centre = (output[0] + output[2] / 2, output[1] + output[3] / 2)
        found = (box[0] + box[2] / 2, box[1] + box[3] / 2)
        self.assertAlmostEqual(found[0], centre[0], delta=1, msg=f"box {box} in {output}")
        self.assertAlmostEqual(found[1], centre[1], delta=1, msg=f"box {box} in {output}")
        prompt.process.send_signal(signal.SIGTERM)
        self.assertRun(prompt, 1, b"")


class FramesKWinWithoutDecorations(NestedFrames):
    """kwin with its decorations turned off: it offers xdg-decoration still,
    and says through KDE's protocol that it draws none."""

    def start_compositor(self):
        os.makedirs(self.desktop.path("config"), exist_ok=True)
        with open(self.desktop.path("config/kwinrc"), "w") as file:
            file.write("[org.kde.kdecoration2]\nNoPlugin=true\n")
        return KWin(self.desktop)


class FramesKWin(NestedFrames):
    """kwin with Breeze, as in Plasma: kwin draws the frame."""

    compositor_draws_frames = True

    def start_compositor(self):
        return KWin(self.desktop)


if __name__ == "__main__":
    unittest.main()
