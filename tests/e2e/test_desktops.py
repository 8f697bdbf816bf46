"""The program in each desktop's conditions: a GNOME session (with Debian's
Qt GTK theme installed), a KDE session with Breeze Dark colours, and none;
on X11, and on Wayland in a nested weston. No other toolkit nor style
plugin is loaded (the dialog draws in Qt's Fusion style everywhere), the
buttons stand in the desktop's order, the look follows the desktop portal's
colour scheme, and the field's placeholder and the hint read on the screen's
own pixels."""

import os
import re
import unittest
from typing import NamedTuple, Optional

from desktops import (BREEZE_DARK, GL_IMPLEMENTATIONS, OTHER_TOOLKITS, SESSIONS, luminance,
                      mapped_matching, screen_pixels, start_portal, text_contrast,
                      write_kdeglobals)
from harness import (PROGRAM, Desktop, Prompt, WaylandPrompt, Weston, accessibility_tree,
                     find_nodes, wait_until)

IMAGE_PLUGINS = re.compile(r"/imageformats/")
SVG_ENGINE = re.compile(r"/iconengines/|/libQt6Svg")
# A widget style plugin: Qt's KDE theme names Breeze, whose Qt 6 style (on
# Debian 13) brings KDE Frameworks, Qt Quick and GIO with it.
STYLE_PLUGINS = re.compile(r"/styles/[^/]+\.so")
HINT = "You can use your fingerprint for these prompts \u2014 turn it on in Tamsel Settings."

# A large font: one line of the title is about 22 pixels high in it, 15 in
# Qt's own "Sans Serif" at 9 points.
LARGE_FONT = "DejaVu Serif 15"
LARGE_TITLE = 20
# How long the stand-in portal takes to answer in the late rows, in
# milliseconds: at once, about when the dialog shows, after it has shown.
LATE_PORTAL_DELAYS = (0, 50, 200)


class Row(NamedTuple):
    session: str
    buttons: tuple  # left to right
    dark: bool
    kdeglobals: Optional[str] = None
    portal: Optional[object] = None  # the colour scheme, or "silent"; None: no portal
    portal_font: Optional[str] = None  # GNOME's interface font, as the portal gives it
    large_font: bool = False


GNOME_ORDER, KDE_ORDER = ("Cancel", "OK"), ("OK", "Cancel")
X11_ROWS = {
    "none": Row("none", KDE_ORDER, False),
    "none_portal_dark": Row("none", KDE_ORDER, True, portal=1),
    "gnome": Row("gnome", GNOME_ORDER, False),
    "gnome_portal_dark": Row("gnome", GNOME_ORDER, True, portal=1),
    "gnome_portal_no_preference": Row("gnome", GNOME_ORDER, False, portal=0),
    "gnome_portal_silent": Row("gnome", GNOME_ORDER, False, portal="silent"),
    "gnome_portal_font": Row("gnome", GNOME_ORDER, True, portal=1, portal_font=LARGE_FONT,
                             large_font=True),
    "kde_breeze_dark_portal_light": Row("kde", KDE_ORDER, True, BREEZE_DARK, portal=2),
    "kde_kdeglobals_font": Row("kde", KDE_ORDER, True,
                               BREEZE_DARK + "font=DejaVu Serif,15,-1,5,50,0,0,0,0,0\n",
                               large_font=True),
    "kde_without_colours_portal_dark": Row("kde", KDE_ORDER, True, portal=1),
    "kde_portal_font_not_taken": Row("kde", KDE_ORDER, False, portal=0, portal_font=LARGE_FONT),
}


def desktop_for(test, accessibility, kdeglobals=None, portal=None, portal_font=None):
    desktop = Desktop(accessibility=accessibility)
    test.addCleanup(desktop.close)
    if kdeglobals:
        write_kdeglobals(desktop, kdeglobals)
    if portal is not None:
        start_portal(desktop, portal, portal_font)
    return desktop


class X11Desktop(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")

    def assertNothingElseMapped(self, pid, session):
        self.assertEqual(mapped_matching(pid, OTHER_TOOLKITS), [], "no other toolkit")
        self.assertEqual(mapped_matching(pid, STYLE_PLUGINS), [], "no style plugin")
        self.assertEqual(mapped_matching(pid, GL_IMPLEMENTATIONS), [], "no GL implementation")
        # The icon: a PNG needs no plugin; only KDE's Breeze has it as SVG alone.
        self.assertEqual(mapped_matching(pid, IMAGE_PLUGINS), [], "no image format plugin")
        if session != "kde":
            self.assertEqual(mapped_matching(pid, SVG_ENGINE), [], "no SVG engine")

    def assertSettled(self, desktop, pid, row, hint_possible):
        """The dialog's look once it has settled: the title in the desktop's
        font, and the placeholder and the hint readable on the desktop's
        light or dark background, read on the screen's pixels. A portal's
        answer may come after the dialog shows, so each is waited for."""
        def title_box(tree):
            return find_nodes(tree, role="label", name="Tamsel needs your password")[0]["extents"]

        def settled():
            # In the desktop's font, and with the hint, which joins the shown
            # dialog when the fingerprint service answers after it showed.
            tree = accessibility_tree(desktop, pid)
            if not tree or (title_box(tree)[3] >= LARGE_TITLE) != row.large_font:
                return None
            return tree if not hint_possible or find_nodes(tree, name=HINT) else None

        tree = wait_until(settled, timeout=10, interval=0.1) or accessibility_tree(desktop, pid)
        self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
        self.assertEqual(title_box(tree)[3] >= LARGE_TITLE, row.large_font,
                         f"the title's box {title_box(tree)}")
        if not hint_possible:
            return tree, None
        field = find_nodes(tree, role="password text")[0]
        hint = find_nodes(tree, name=HINT)[0]
        readings = []

        def readable():
            readings.append(self.readability(desktop, field, hint, row.dark))
            return not readings[-1][1]

        # Until drawn, and drawn in the desktop's colours.
        wait_until(readable, timeout=10, interval=0.1)
        figures, faults = readings[-1]
        self.assertEqual(faults, [], figures)
        return tree, figures

    @staticmethod
    def readability(desktop, field, hint, dark):
        """The figures, and what in them falls short."""
        pixels = screen_pixels(desktop)
        x, y, width, height = field["extents"]
        # Clear of the frame, and of the text cursor at the field's start.
        base, placeholder = text_contrast(pixels, (x + 6, y, width - 6, height))
        window, secondary = text_contrast(pixels, hint["extents"], inset=1)
        figures = (f"placeholder {placeholder:.2f}:1 on {base}, "
                   f"hint {secondary:.2f}:1 on {window}")
        faults = [fault for fault, holds in (
            ("placeholder under 3:1", placeholder >= 3.0),
            ("hint under 4.5:1", secondary >= 4.5),
            ("not dark" if dark else "not light", all(
                (luminance(background) < 0.1) if dark else (luminance(background) > 0.5)
                for background in (base, window)))) if not holds]
        return figures, faults


class DesktopsX11(X11Desktop):
    def test_each_desktop(self):
        hint_possible = not os.path.exists("/etc/pam.d/sudo_local")
        for name, row in X11_ROWS.items():
            with self.subTest(name):
                desktop = desktop_for(self, True, row.kdeglobals, row.portal, row.portal_font)
                if hint_possible:
                    desktop.start_fingerprint_service()
                prompt = Prompt(desktop, env=SESSIONS[row.session]).wait_focused()
                self.assertNothingElseMapped(prompt.process.pid, row.session)
                tree, figures = self.assertSettled(desktop, prompt.process.pid, row,
                                                   hint_possible)
                # The answers, not the field's show-password toggle.
                answers = [button for button in find_nodes(tree, role="push button")
                           if button["name"] in ("OK", "Cancel")]
                shown = sorted(answers, key=lambda button: button["extents"][0])
                self.assertEqual(tuple(button["name"] for button in shown), row.buttons)
                if figures:
                    print(f"{name}: {figures}")
                prompt.type("pw").key("Return")
                self.assertEqual(prompt.finish(), 0)
                self.assertEqual((prompt.output, prompt.errors), (b"pw\n", b""))


class LatePortal(X11Desktop):
    def test_each_delay(self):
        """A portal that answers after a while: the dialog ends dark and in
        the portal's font all the same, also when the answer comes after it
        has shown, and the field keeps the focus and what was typed."""
        hint_possible = not os.path.exists("/etc/pam.d/sudo_local")
        row = X11_ROWS["gnome_portal_font"]
        for delay in LATE_PORTAL_DELAYS:
            with self.subTest(delay=delay):
                desktop = Desktop(accessibility=True)
                self.addCleanup(desktop.close)
                start_portal(desktop, row.portal, row.portal_font, delay)
                if hint_possible:
                    desktop.start_fingerprint_service()
                prompt = Prompt(desktop, env=SESSIONS[row.session]).wait_focused()
                prompt.type("pw")
                _, figures = self.assertSettled(desktop, prompt.process.pid, row, hint_possible)
                print(f"after {delay} ms: {figures}")
                self.assertTrue(desktop.program_has_focus(), "the dialog kept the focus")
                prompt.type("42").key("Return")
                self.assertEqual(prompt.finish(), 0)
                self.assertEqual((prompt.output, prompt.errors), (b"pw42\n", b""))


def listing(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, folders, files in os.walk(folder) for name in folders + files)


class DesktopsWayland(unittest.TestCase):
    """In a nested weston: no other toolkit nor style plugin, no GL
    implementation (the windows are shared-memory buffers), typing works, and
    the runtime directory, where dconf would write under GTK, gains nothing."""

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")

    def test_each_desktop(self):
        for session in ("none", "gnome", "kde"):
            with self.subTest(session):
                desktop = desktop_for(self, False, BREEZE_DARK if session == "kde" else None)
                weston = Weston(desktop, backend="x11")
                weston.env.update(SESSIONS[session])
                runtime = desktop.env["XDG_RUNTIME_DIR"]
                before = listing(runtime)
                prompt = WaylandPrompt(weston).wait_focused()
                self.assertTrue(prompt.uses_wayland_platform(), "Qt chose its Wayland platform")
                pid = prompt.program_pid()
                self.assertEqual(mapped_matching(pid, OTHER_TOOLKITS), [])
                self.assertEqual(mapped_matching(pid, STYLE_PLUGINS), [])
                self.assertEqual(mapped_matching(pid, GL_IMPLEMENTATIONS), [])
                prompt.type("Open Sesame 42!").key("Return")
                self.assertEqual(prompt.finish(), 0)
                self.assertEqual((prompt.output, prompt.errors), (b"Open Sesame 42!\n", b""))
                self.assertEqual(listing(runtime), before)
                self.assertEqual(os.listdir(desktop.path("home")), [])


if __name__ == "__main__":
    unittest.main()
