"""The program in each desktop's conditions: a GNOME session (with Debian's
Qt GTK theme installed), a KDE session with Breeze Dark colours, and none;
on X11, and on Wayland in a nested weston. No other toolkit is loaded, the
buttons stand in the desktop's order, the look follows the desktop portal's
colour scheme, and the field's placeholder and the hint read on the screen's
own pixels."""

import os
import re
import time
import unittest
from typing import NamedTuple, Optional

from desktops import (BREEZE_DARK, GL_IMPLEMENTATIONS, OTHER_TOOLKITS, SESSIONS, luminance,
                      mapped_matching, screen_pixels, start_portal, text_contrast,
                      write_kdeglobals)
from harness import (PROGRAM, Desktop, Prompt, WaylandPrompt, Weston, accessibility_tree,
                     find_nodes)

IMAGE_PLUGINS = re.compile(r"/imageformats/")
SVG_ENGINE = re.compile(r"/iconengines/|/libQt6Svg")
HINT = "You can use your fingerprint for these prompts \u2014 turn it on in Tamsel Settings."

# A large font: one line of the title is about 22 pixels high in it, 15 in
# Qt's own "Sans Serif" at 9 points.
LARGE_FONT = "DejaVu Serif 15"
LARGE_TITLE = 20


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


class DesktopsX11(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")

    def assertNothingElseMapped(self, pid, session):
        self.assertEqual(mapped_matching(pid, OTHER_TOOLKITS), [], "no other toolkit")
        self.assertEqual(mapped_matching(pid, GL_IMPLEMENTATIONS), [], "no GL implementation")
        # The icon: a PNG needs no plugin; only KDE's Breeze has it as SVG alone.
        self.assertEqual(mapped_matching(pid, IMAGE_PLUGINS), [], "no image format plugin")
        if session != "kde":
            self.assertEqual(mapped_matching(pid, SVG_ENGINE), [], "no SVG engine")

    def assertReadable(self, desktop, field, hint, dark):
        pixels = screen_pixels(desktop)
        x, y, width, height = field["extents"]
        # Clear of the frame, and of the text cursor at the field's start.
        base, placeholder = text_contrast(pixels, (x + 6, y, width - 6, height))
        window, secondary = text_contrast(pixels, hint["extents"], inset=1)
        figures = (f"placeholder {placeholder:.2f}:1 on {base}, "
                   f"hint {secondary:.2f}:1 on {window}")
        self.assertGreaterEqual(placeholder, 3.0, figures)
        self.assertGreaterEqual(secondary, 4.5, figures)
        for background in (base, window):
            if dark:
                self.assertLess(luminance(background), 0.1, f"dark: {figures}")
            else:
                self.assertGreater(luminance(background), 0.5, f"light: {figures}")
        return figures

    def test_each_desktop(self):
        hint_possible = not os.path.exists("/etc/pam.d/sudo_local")
        for name, row in X11_ROWS.items():
            with self.subTest(name):
                desktop = desktop_for(self, True, row.kdeglobals, row.portal, row.portal_font)
                if hint_possible:
                    desktop.start_fingerprint_service()
                prompt = Prompt(desktop, env=SESSIONS[row.session]).wait_focused()
                self.assertNothingElseMapped(prompt.process.pid, row.session)
                tree = accessibility_tree(desktop, prompt.process.pid)
                self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
                # The answers, not the field's show-password toggle.
                answers = [button for button in find_nodes(tree, role="push button")
                           if button["name"] in ("OK", "Cancel")]
                shown = sorted(answers, key=lambda button: button["extents"][0])
                self.assertEqual(tuple(button["name"] for button in shown), row.buttons)
                title = find_nodes(tree, role="label", name="Tamsel needs your password")[0]
                self.assertEqual(title["extents"][3] >= LARGE_TITLE, row.large_font,
                                 f"the title's box {title['extents']}")
                if hint_possible:
                    field = find_nodes(tree, role="password text")[0]
                    hint = find_nodes(tree, role="label", name=HINT)[0]
                    time.sleep(0.2)  # drawn
                    print(f"{name}: {self.assertReadable(desktop, field, hint, row.dark)}")
                prompt.type("pw").key("Return")
                self.assertEqual(prompt.finish(), 0)
                self.assertEqual((prompt.output, prompt.errors), (b"pw\n", b""))


def listing(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, folders, files in os.walk(folder) for name in folders + files)


class DesktopsWayland(unittest.TestCase):
    """In a nested weston: no other toolkit, no GL implementation (the
    windows are shared-memory buffers), typing works, and the runtime
    directory, where dconf would write under GTK, gains nothing."""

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
                self.assertEqual(mapped_matching(pid, GL_IMPLEMENTATIONS), [])
                prompt.type("Open Sesame 42!").key("Return")
                self.assertEqual(prompt.finish(), 0)
                self.assertEqual((prompt.output, prompt.errors), (b"Open Sesame 42!\n", b""))
                self.assertEqual(listing(runtime), before)
                self.assertEqual(os.listdir(desktop.path("home")), [])


if __name__ == "__main__":
    unittest.main()
