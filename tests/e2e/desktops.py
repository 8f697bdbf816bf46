"""The conditions a desktop gives the program, for end-to-end tests: the
session variables of GNOME and KDE, a KDE colour scheme in kdeglobals, and a
stand-in desktop portal on the test's session bus; and what the program then
maps and shows."""

import os
import re
import subprocess

from harness import mapped_files

# The environment of a session of each desktop, beside the test desktop's own.
SESSIONS = {
    "none": {},
    "gnome": {"XDG_CURRENT_DESKTOP": "GNOME"},
    "kde": {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"},
}

# KDE's Breeze Dark colours, as Plasma writes them to kdeglobals.
BREEZE_DARK = """\
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNormal=252,252,252
ForegroundVisited=155,89,182
[Colors:Window]
BackgroundNormal=42,46,50
ForegroundInactive=161,169,177
ForegroundNormal=252,252,252
[General]
ColorScheme=BreezeDark
"""

# Other toolkits, and what GTK brings along (dconf's settings backend).
OTHER_TOOLKITS = re.compile(r"/lib(gtk|gdk|gio|dconf|wx_|fltk)|/libqgtk3\.so")
# An EGL or OpenGL implementation: Mesa's drivers and what they load. (Qt's
# GUI library itself needs glvnd's small dispatchers, libEGL, libGLX and
# libOpenGL, which load no driver on their own.)
GL_IMPLEMENTATIONS = re.compile(
    r"/lib(EGL_|GLX_|gbm|LLVM|wayland-egl|Qt6OpenGL\.)|_dri\.so|qt-plugin-wayland-egl")


def write_kdeglobals(desktop, text=BREEZE_DARK):
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "kdeglobals"), "w") as file:
        file.write(text)


def start_portal(desktop, answer, font=None, delay=0):
    """A stand-in desktop portal on the desktop's session bus that answers
    the colour scheme (0 no preference, 1 dark, 2 light) and GNOME's
    interface font where one is given, delay milliseconds after a caller's
    first call; or is "silent"."""
    script = os.path.join(os.path.dirname(__file__), "portal_stand_in.py")
    arguments = ["--delay", str(delay), str(answer)] + ([font] if font else [])
    portal = subprocess.Popen(["/usr/bin/python3", script, *arguments], env=desktop.env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    desktop.processes.append(portal)
    if portal.stdout.readline().strip() != "ready":
        raise AssertionError("the stand-in portal did not start")


def mapped_matching(pid, pattern):
    return sorted({path for path in mapped_files(pid) if pattern.search(path)})


def screen_pixels(desktop):
    """The X screen as rows of (r, g, b) tuples."""
    image = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=desktop.env,
                           capture_output=True, check=True, timeout=30).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", image)
    width, height = int(header.group(1)), int(header.group(2))
    data = image[header.end():]
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def luminance(pixel):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (channel(value) for value in pixel)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    light, dark = sorted((luminance(first), luminance(second)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def text_contrast(pixels, extents, inset=4):
    """Inside the box: its background (the commonest colour) and the contrast
    of the text's strongest pixel against it."""
    x, y, width, height = extents
    box = [pixel for row in pixels[y + inset:y + height - inset]
           for pixel in row[x + inset:x + width - inset]]
    counts = {}
    for pixel in box:
        counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    return background, max(contrast(pixel, background) for pixel in box)
