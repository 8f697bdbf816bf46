"""Keys held with Alt, Ctrl or Super, and the window as the window manager
sees it, on a plain X server and with a desktop named the simple way (only
XDG_CURRENT_DESKTOP and KDE's session version): typed into with xdotool, with
standard output and exit status checked."""

import os
import signal
import subprocess
import unittest

from harness import X11, DesktopTest, Prompt, WaylandPrompt, wait_until
from test_wayland import WestonTest

DESKTOPS = {
    "none": {},
    "gnome": {"XDG_CURRENT_DESKTOP": "GNOME"},
    "kde": {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"},
}

# Motif's window manager hints: what the window asks its frame to offer.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 8, 16
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


def choose_language(desktop, language):
    """Tamsel's own setting, which the program reads."""
    settings = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Tamsel")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Tamsel.conf"), "w") as file:
        file.write(f"[General]\nappLanguage={language}\n")


class KeysTest(DesktopTest):
    def choose_language(self, language):
        choose_language(self.desktop, language)

    def each_desktop(self, run):
        for desktop, env in DESKTOPS.items():
            with self.subTest(desktop=desktop):
                run(env)


class Mnemonics(KeysTest):
    """Alt and a button's underlined letter answer as that button."""

    CASES = {
        "en_alt_o_accepts": ("en", "alt+o", 0, b"pw\n"),
        "en_alt_c_cancels": ("en", "alt+c", 1, b""),
        "nl_alt_o_accepts": ("nl", "alt+o", 0, b"pw\n"),
        "nl_alt_a_cancels": ("nl", "alt+a", 1, b""),
    }

    def test_alt_and_a_buttons_letter_answer(self):
        for name, (language, chord, status, output) in self.CASES.items():
            self.choose_language(language)

            def run(env):
                prompt = Prompt(self.desktop, env=env).wait_focused().type("pw").key(chord)
                self.assertRun(prompt, status, output)

            with self.subTest(name):
                self.each_desktop(run)


class Chords(KeysTest):
    """A chord that no button claims types nothing; Ctrl+V still pastes."""

    CHORDS = {
        "alt_x": "alt+x",
        "alt_shift_x": "alt+shift+x",
        "super_x": "super+x",
        "ctrl_alt_x": "ctrl+alt+x",
        "ctrl_x": "ctrl+x",
        "alt_digit": "alt+1",
    }

    def test_chords_type_nothing(self):
        for name, chord in self.CHORDS.items():
            def run(env):
                prompt = Prompt(self.desktop, env=env).wait_focused().type("pw")
                self.assertRun(prompt.key(chord, "Return"), 0, b"pw\n")

            with self.subTest(name):
                self.each_desktop(run)

    def test_alt_c_types_nothing_in_dutch(self):
        # Cancel is Annuleren there: Alt+C is no button's.
        self.choose_language("nl")
        self.each_desktop(lambda env: self.assertRun(
            Prompt(self.desktop, env=env).wait_focused().type("pw").key("alt+c", "Return"),
            0, b"pw\n"))

    def test_ctrl_v_pastes(self):
        def run(env):
            # xclip serves the clipboard from the background until another client takes it.
            subprocess.run(["xclip", "-selection", "clipboard"], input=b"pasted",
                           env=self.desktop.env, stderr=subprocess.DEVNULL, check=True,
                           timeout=10)
            prompt = Prompt(self.desktop, env=env).wait_focused().type("pw ")
            self.assertRun(prompt.key("ctrl+v", "Return"), 0, b"pw pasted\n")

        self.each_desktop(run)


class ThirdLevel(KeysTest):
    """AltGr is no command key: what a layout puts on it types. The layout is
    the X server's, set before the program starts, as a user's session does;
    the keys are pressed as a user presses them, AltGr held."""

    LAYOUTS = {
        "us_altgr_intl": (["-layout", "us", "-variant", "altgr-intl"],
                          ["ISO_Level3_Shift+q", "ISO_Level3_Shift+s", "ISO_Level3_Shift+5"],
                          "\u00e4\u00df\u20ac"),
        "de": (["-layout", "de"], ["ISO_Level3_Shift+q", "ISO_Level3_Shift+e"], "@\u20ac"),
    }

    def test_altgr_characters_type(self):
        for name, (layout, keys, typed) in self.LAYOUTS.items():
            subprocess.run(["setxkbmap", "-display", self.desktop.display, *layout], check=True,
                           timeout=30)

            def run(env):
                prompt = Prompt(self.desktop, env=env).wait_focused().type("pw").key(*keys)
                self.assertRun(prompt.key("Return"), 0, f"pw{typed}\n".encode())

            with self.subTest(name):
                self.each_desktop(run)


class Window(KeysTest):
    """What the window manager is told: the title, the icon, and that a
    window of one fixed size has nothing to minimise or maximise."""

    def properties(self, env):
        prompt = Prompt(self.desktop, env=env).wait_focused()
        x11 = X11(self.desktop)
        try:
            window = x11.display.create_resource_object("window", int(prompt.window()))
            atom = x11.display.intern_atom

            def get(name, kind):
                value = window.get_full_property(atom(name), kind)
                return list(value.value) if value else None

            from Xlib import X
            found = {
                "title": window.get_full_property(atom("_NET_WM_NAME"), atom("UTF8_STRING")),
                "icon": get("_NET_WM_ICON", X.AnyPropertyType),
                "motif": get("_MOTIF_WM_HINTS", X.AnyPropertyType),
                "size": window.get_wm_normal_hints(),
            }
        finally:
            x11.close()
        self.assertRun(prompt.key("Escape"), 1, b"")
        return found

    def test_title_is_tamsel_in_both_languages(self):
        for language in ("en", "nl"):
            self.choose_language(language)

            def run(env):
                title = self.properties(env)["title"]
                self.assertIsNotNone(title)
                self.assertEqual(title.value, b"Tamsel")

            with self.subTest(language):
                self.each_desktop(run)

    def test_icon_and_no_minimise_or_maximise(self):
        def run(env):
            found = self.properties(env)
            icon = found["icon"]
            self.assertTrue(icon, "the window has an icon")
            width, height = icon[0], icon[1]
            self.assertGreaterEqual(min(width, height), 16)
            self.assertTrue(any(icon[2:2 + width * height]), "and the icon is not blank")
            flags, functions, decorations = found["motif"][:3]
            self.assertTrue(flags & MWM_HINTS_FUNCTIONS and flags & MWM_HINTS_DECORATIONS)
            self.assertFalse(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE))
            self.assertFalse(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE))
            size = found["size"]
            self.assertEqual((size.min_width, size.min_height), (size.max_width, size.max_height))

        self.each_desktop(run)


class WaylandTitle(WestonTest):
    """On Wayland the compositor is told the title, and the dialog's own
    title bar, drawn where the compositor draws none, shows the window's."""

    shell = "kiosk-shell.so"

    def test_title_is_tamsel_in_both_languages(self):
        for language in ("en", "nl"):
            choose_language(self.desktop, language)
            with self.subTest(language):
                prompt = WaylandPrompt(self.weston).wait_drawn()
                self.assertTrue(wait_until(lambda: prompt.window_sees(
                    r'rq xdg_toplevel@\d+\.set_title\("Tamsel"\)')), "title Tamsel")
                prompt.process.send_signal(signal.SIGTERM)
                self.assertCancelled(prompt)


if __name__ == "__main__":
    unittest.main()
