"""The installed program as a user meets it: shown on an X server, typed into
with xdotool, read back through its accessibility tree, with its standard
output and exit status checked."""

import os
import subprocess
import time
import unittest

from harness import PROGRAM, X11, DesktopTest, Prompt, accessibility_tree, find_nodes, wait_until
from nested import KWinX11, XClient

HINT = "You can use your fingerprint for these prompts \u2014 turn it on in Tamsel Settings."


class Answers(DesktopTest):
    """What reaches standard output for each way of ending the dialog."""

    def test_typed_text_comes_back_exactly(self):
        cases = {
            "plain": ("hunter2", b"hunter2\n"),
            "spaces_kept": ("  two words  ", b"  two words  \n"),
            "non_ascii": ("p\u00e4ss \u00df\u20ac\u00f8", "p\u00e4ss \u00df\u20ac\u00f8\n".encode()),
        }
        for name, (typed, output) in cases.items():
            with self.subTest(name):
                prompt = Prompt(self.desktop).wait_focused().type(typed).key("Return")
                self.assertRun(prompt, 0, output)

    def test_dead_keys_compose_in_the_program(self):
        # Composed by the program itself, also where the desktop names an
        # input method that would otherwise be handed the field's text.
        for name, env in {"default": {}, "input_method_named": {"QT_IM_MODULE": "ibus"}}.items():
            with self.subTest(name):
                prompt = Prompt(self.desktop, env=env).wait_focused()
                prompt.key("dead_acute", "e", "dead_diaeresis", "u", "Return")
                self.assertRun(prompt, 0, "\u00e9\u00fc\n".encode())

    def test_ok_with_an_empty_field_writes_a_lone_line_feed(self):
        self.assertRun(Prompt(self.desktop).wait_focused().key("Return"), 0, b"\n")

    def test_a_key_held_from_before_does_not_answer(self):
        # The Return that started the command in a terminal, still held when
        # the dialog takes the keyboard, held past the X server's repeat delay.
        for key in ("Return", "Escape"):
            with self.subTest(key):
                self.desktop.xdotool("keydown", key)
                prompt = Prompt(self.desktop).wait_focused()
                time.sleep(1.3)
                self.desktop.xdotool("keyup", key)
                time.sleep(0.2)
                self.assertIsNone(prompt.process.poll(), f"the held {key} answered the dialog")
                self.assertRun(prompt.type("pw 1").key("Return"), 0, b"pw 1\n")

    def test_a_pasted_password_keeps_its_first_line(self):
        cases = {
            "copied_with_its_line_feed": (b"s3cret pw\n", b"s3cret pw\n"),
            "two_lines": (b"first\nsecond\n", b"first\n"),
            "crlf": (b"first\r\nsecond", b"first\n"),
        }
        for name, (clipboard, output) in cases.items():
            with self.subTest(name):
                # xclip serves the clipboard from the background until another client takes it.
                # Its complaint when the X server goes at the end is no test's output.
                subprocess.run(["xclip", "-selection", "clipboard"], input=clipboard,
                               env=self.desktop.env, stderr=subprocess.DEVNULL, check=True,
                               timeout=10)
                prompt = Prompt(self.desktop).wait_focused().key("ctrl+v", "Return")
                self.assertRun(prompt, 0, output)

    def test_escape_cancels(self):
        self.assertRun(Prompt(self.desktop).wait_focused().type("secret").key("Escape"), 1, b"")

    def test_closing_the_window_cancels(self):
        prompt = Prompt(self.desktop).wait_focused().type("secret")
        x11 = X11(self.desktop)
        self.addCleanup(x11.close)
        x11.close_window(prompt.window())
        self.assertRun(prompt, 1, b"")


class Screen(DesktopTest):
    """What the dialog shows, read through the accessibility tree."""

    accessibility = True

    def tree(self, prompt):
        tree = accessibility_tree(self.desktop, prompt.process.pid)
        self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
        return tree

    def labels(self, tree):
        return [node["name"] for node in find_nodes(tree, role="label")]

    def button(self, tree, name):
        buttons = find_nodes(tree, role="push button", name=name)
        self.assertEqual(len(buttons), 1, f"one button {name!r}")
        return buttons[0]

    def test_screen_reader_finds_every_part(self):
        prompt = Prompt(self.desktop, env={"HOMEBREW_TAMSEL_ACTION": "trash"}).wait_focused()
        tree = self.tree(prompt)
        self.assertIn("Tamsel needs your password", self.labels(tree))
        self.assertIn("Enter your password to let Tamsel move these files to the Trash.",
                      self.labels(tree))
        field = find_nodes(tree, role="password text")
        self.assertEqual(len(field), 1)
        self.assertEqual(field[0]["name"], "Password")
        self.assertIn("focused", field[0]["states"])
        self.button(tree, "OK")
        self.button(tree, "Cancel")
        self.assertNotIn(HINT, self.labels(tree))
        prompt.key("Escape").finish()

    def test_cancel_clicked(self):
        prompt = Prompt(self.desktop).wait_focused().type("secret")
        x, y, width, height = self.button(self.tree(prompt), "Cancel")["extents"]
        self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        self.assertRun(prompt, 1, b"")

    def test_ok_clicked(self):
        prompt = Prompt(self.desktop).wait_focused().type("pw")
        x, y, width, height = self.button(self.tree(prompt), "OK")["extents"]
        self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        self.assertRun(prompt, 0, b"pw\n")

    def test_texts_show_as_typed(self):
        cases = {
            "markup_and_ampersand": "<b>x</b> & y",
            "looks_like_a_qt_option": "-reverse",
            "names_a_platform": "-platform",
        }
        for name, text in cases.items():
            with self.subTest(name):
                prompt = Prompt(self.desktop, arguments=(text, "offscreen")).wait_focused()
                self.assertIn(text, self.labels(self.tree(prompt)))
                self.assertRun(prompt.type("a&b").key("Return"), 0, b"a&b\n")

    def test_caps_lock_sign_follows_the_key(self):
        prompt = Prompt(self.desktop).wait_focused()
        sign = lambda: [node for node in find_nodes(self.tree(prompt), name="Caps Lock is on")
                        if "showing" in node["states"]]
        self.assertEqual(sign(), [])
        prompt.key("Caps_Lock")
        self.assertTrue(wait_until(sign, timeout=5), "the sign shows while Caps Lock is on")
        prompt.type("ab")
        prompt.key("Caps_Lock")
        self.assertTrue(wait_until(lambda: not sign(), timeout=5), "and goes when it is off")
        self.assertRun(prompt.key("Return"), 0, b"AB\n")

    def test_dutch_when_the_settings_say_so(self):
        settings = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Tamsel")
        os.makedirs(settings)
        with open(os.path.join(settings, "Tamsel.conf"), "w") as file:
            file.write("[General]\nappLanguage=nl\n")
        prompt = Prompt(self.desktop, arguments=()).wait_focused()
        tree = self.tree(prompt)
        self.assertIn("Tamsel heeft je wachtwoord nodig", self.labels(tree))
        self.assertIn("Voer je wachtwoord in zodat Tamsel deze update kan installeren.",
                      self.labels(tree))
        self.assertEqual(find_nodes(tree, role="password text")[0]["name"], "Wachtwoord")
        self.button(tree, "Annuleren")
        prompt.key("Escape").finish()

    def test_hint_with_an_enrolled_fingerprint(self):
        if os.path.exists("/etc/pam.d/sudo_local"):
            self.skipTest("this machine has a sudo_local of its own")
        self.desktop.start_fingerprint_service()
        prompt = Prompt(self.desktop).wait_focused()
        tree = self.tree(prompt)
        self.assertIn(HINT, self.labels(tree))
        field = find_nodes(tree, role="password text")[0]
        hint = [node for node in find_nodes(tree, role="label") if node["name"] == HINT][0]
        self.assertGreater(hint["extents"][1], field["extents"][1], "the hint is under the field")
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n")


class Focus(DesktopTest):
    def test_dialog_takes_the_focus_from_another_application(self):
        other = subprocess.Popen(["xmessage", "-name", "other", "another application"],
                                 env=self.desktop.env, stderr=subprocess.DEVNULL)
        self.addCleanup(other.wait)
        self.addCleanup(other.terminate)
        window = wait_until(lambda: self.desktop.xdotool("search", "--class", "xmessage",
                                                         check=False))
        self.assertTrue(window)
        self.desktop.xdotool("windowfocus", "--sync", window.split()[0])
        self.assertFalse(self.desktop.program_has_focus())
        prompt = Prompt(self.desktop).wait_focused().type("mine").key("Return")
        self.assertRun(prompt, 0, b"mine\n")


    def test_the_window_carries_the_callers_startup_id(self):
        prompt = Prompt(self.desktop, env={"DESKTOP_STARTUP_ID": "caller-42_TIME1234"})
        window = prompt.wait_focused().window()
        carried = subprocess.run(["xprop", "-id", window, "-notype", "_NET_STARTUP_ID"],
                                 env=self.desktop.env, capture_output=True, text=True).stdout
        self.assertEqual(carried.strip(), '_NET_STARTUP_ID = "caller-42_TIME1234"')
        self.assertRun(prompt.key("Escape"), 1, b"")


class FocusStealingPrevention(DesktopTest):
    """kwin_x11 at focus stealing prevention High and Extreme, with a
    terminal (xev) focused and typed into: kwin maps the dialog without the
    focus, and the dialog takes the keys through its grab, so it stays on
    top while it holds them. A few runs in a row at each level."""

    accessibility = True  # kwin's session bus
    LEVELS = {"high": 3, "extreme": 4}
    RUNS = 3

    def test_on_top_while_it_holds_the_keyboard(self):
        x11 = X11(self.desktop)
        self.addCleanup(x11.close)
        terminal = None
        for level, value in self.LEVELS.items():
            kwin = KWinX11(self.desktop, prevention_level=value)
            if terminal is None:
                terminal = XClient(kwin)
                self.addCleanup(terminal.close)
            for run in range(1, self.RUNS + 1):
                with self.subTest(level=level, run=run):
                    terminal.type_into("ls\n")
                    before = terminal.keys()
                    prompt = Prompt(self.desktop)
                    try:
                        self.assertOnTopWhileHolding(prompt, kwin, x11)
                    finally:
                        # A run that failed leaves no dialog holding the keyboard.
                        if prompt.process.poll() is None:
                            prompt.process.kill()
                            prompt.finish()
                    self.assertEqual(terminal.keys(), before, "no key reached the terminal")
            kwin.close()

    def assertOnTopWhileHolding(self, prompt, kwin, x11):
        self.assertTrue(wait_until(lambda: x11.keyboard_grabbed_by_another()
                                   or prompt.process.poll() is not None, 30))
        self.assertIsNone(prompt.process.poll(), "the dialog holds the keyboard")
        # The program's windows: the dialog and Qt's client leader.
        windows = {int(window) for window in self.desktop.xdotool(
            "search", "--pid", str(prompt.process.pid), "--name", "^Tamsel$").split()}
        self.assertTrue(wait_until(lambda: set(kwin.stacking()[-1:]) & windows, 15),
                        "the dialog is the top window")
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n")


class DesktopEntry(DesktopTest):
    def test_the_window_names_the_installed_desktop_entry(self):
        entry = os.path.join(os.path.dirname(os.path.dirname(PROGRAM)), "share", "applications",
                             "tamsel-askpass.desktop")
        self.assertTrue(os.path.isfile(entry), entry)
        prompt = Prompt(self.desktop).wait_focused()
        x11 = X11(self.desktop)
        self.addCleanup(x11.close)
        self.assertEqual(x11.wm_class(prompt.window()), ("tamsel-askpass", "tamsel-askpass"))
        prompt.key("Escape").finish()


class Placement(DesktopTest):
    """Where the dialog opens on X11: its frame's middle is the middle of the
    monitor the pointer is on (two side by side here), where the window
    manager tells the frame's size beforehand (openbox) or none runs. One
    that cannot tell (kwin_x11) is left to place it by its own rule: kwin
    knows the monitors by the X server's outputs, and Xvfb's one output
    holds both monitors made here, so kwin centres the dialog on the whole
    screen, where a dialog that placed itself would not be."""

    MONITORS = {"left": (0, 0, 512, 768), "right": (512, 0, 512, 768)}
    # The desktop's screen, which the two share.
    SCREEN_MIDDLE = (512, 384)

    def setUp(self):
        super().setUp()
        for name, (x, y, width, height) in self.MONITORS.items():
            subprocess.run(["xrandr", "--setmonitor", name,
                            f"{width}/{width // 4}x{height}/{height // 4}+{x}+{y}", "none"],
                           env=self.desktop.env, check=True, capture_output=True, timeout=30)

    def start_window_manager(self, command, name):
        """Starts the window manager, in place of the one before, and waits
        until it names itself on the root window."""
        manager = subprocess.Popen([*command, "--replace"], env=self.desktop.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.desktop.processes.append(manager)
        self.assertTrue(wait_until(lambda: self.window_manager_name() == name, 60),
                        f"{command[0]} did not start")
        return manager

    def window_manager_name(self):
        from Xlib import X, display as xdisplay
        x = xdisplay.Display(self.desktop.display)
        try:
            root = x.screen().root
            check = root.get_full_property(x.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                           X.AnyPropertyType)
            if check is None:
                return None
            window = x.create_resource_object("window", check.value[0])
            named = window.get_full_property(x.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
            return None if named is None else named.value.decode()
        except Exception:  # a check window of a manager going away
            return None
        finally:
            x.close()

    def frame_middle(self, window_id):
        """The middle of the window with the frame round it, in the root's coordinates."""
        from Xlib import display as xdisplay
        x = xdisplay.Display(self.desktop.display)
        try:
            window = x.create_resource_object("window", int(window_id))
            geometry = window.get_geometry()
            origin = window.translate_coords(x.screen().root, 0, 0)
            extents = window.get_full_property(x.intern_atom("_NET_FRAME_EXTENTS"), 0)
            left, right, top, bottom = extents.value.tolist() if extents else (0, 0, 0, 0)
            return (-origin.x - left + (geometry.width + left + right) / 2,
                    -origin.y - top + (geometry.height + top + bottom) / 2)
        finally:
            x.close()

    def test_the_frame_is_in_the_middle_of_the_pointers_monitor(self):
        # The window manager, and whether it places the dialog on the whole screen.
        managers = {"no window manager": (None, False), "openbox": ((["openbox"], "Openbox"), False),
                    "kwin_x11": ((["kwin_x11"], "KWin"), True)}
        for name, (manager, on_the_screen) in managers.items():
            if manager:
                self.start_window_manager(*manager)
            for monitor, (x, y, width, height) in self.MONITORS.items():
                with self.subTest(manager=name, monitor=monitor):
                    self.desktop.xdotool("mousemove", "--sync", str(x + 20), str(y + 20))
                    prompt = Prompt(self.desktop).wait_focused()
                    window = prompt.window()
                    middle = self.SCREEN_MIDDLE if on_the_screen else (x + width / 2, y + height / 2)
                    # Once the window manager has framed it.
                    wait_until(lambda: self.frame_middle(window) == middle, 10)
                    found = self.frame_middle(window)
                    prompt.key("Escape")
                    self.assertRun(prompt, 1, b"")
                    # Half a pixel off where the frame's size is odd.
                    self.assertAlmostEqual(found[0], middle[0], delta=0.5)
                    self.assertAlmostEqual(found[1], middle[1], delta=0.5)


if __name__ == "__main__":
    unittest.main()
