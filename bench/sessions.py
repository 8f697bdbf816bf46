"""What the desktops that users run give an application besides the X11
desktop: GNOME's and KDE's session variables and settings, and a Wayland
compositor with a seat.

  GNOME    The variables a GNOME session sets (XDG_CURRENT_DESKTOP=GNOME and
           its like); with Debian's qt6-gtk-platformtheme installed, Qt picks
           its GTK 3 platform theme from them, as it does on a GNOME desktop.
  KDE      The variables a Plasma 5 session sets (KDE_SESSION_VERSION=5 and
           its like), and a kdeglobals in XDG_CONFIG_HOME as Plasma writes
           it for Breeze Dark: the colour scheme, fonts, icon theme and
           widget style that Qt's KDE theme reads.
  Wayland  weston nested in the desktop's X server (its X11 backend, with
           the pixman renderer and its desktop shell, which starts its panel
           and input method), so that it has a seat: keys sent to the X
           server with XTEST reach weston's window and go on to the client
           weston has focused, as the end-to-end tests type into it.  The
           programs get WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland and no
           DISPLAY.  weston writes every protocol message to its log
           (--logger-scopes=proto), from which the monitor reads when a
           program's window gets the keyboard focus.
"""

import os
import subprocess

from support import wait_until

GNOME_SESSION = {
    "XDG_CURRENT_DESKTOP": "GNOME",
    "XDG_SESSION_DESKTOP": "gnome",
    "DESKTOP_SESSION": "gnome",
    "GDMSESSION": "gnome",
    "XDG_SESSION_TYPE": "x11",
}

KDE_SESSION = {
    "XDG_CURRENT_DESKTOP": "KDE",
    "XDG_SESSION_DESKTOP": "KDE",
    "DESKTOP_SESSION": "plasma",
    "KDE_SESSION_VERSION": "5",
    "KDE_FULL_SESSION": "true",
    "XDG_SESSION_TYPE": "x11",
}

# Breeze Dark's colours, as Plasma's colour scheme settings write them.
KDEGLOBALS = """[General]
ColorScheme=BreezeDark
Name=Breeze Dark
font=Noto Sans,10,-1,5,50,0,0,0,0,0
fixed=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0
smallestReadableFont=Noto Sans,8,-1,5,50,0,0,0,0,0
toolBarFont=Noto Sans,10,-1,5,50,0,0,0,0,0
menuFont=Noto Sans,10,-1,5,50,0,0,0,0,0

[Icons]
Theme=breeze-dark

[KDE]
LookAndFeelPackage=org.kde.breezedark.desktop
widgetStyle=Breeze
SingleClick=false

[Colors:Button]
BackgroundAlternate=30,87,116
BackgroundNormal=49,54,59
DecorationFocus=61,174,233
DecorationHover=61,174,233
ForegroundActive=61,174,233
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNegative=218,68,83
ForegroundNeutral=246,116,0
ForegroundNormal=252,252,252
ForegroundPositive=39,174,96
ForegroundVisited=155,89,182

[Colors:Selection]
BackgroundAlternate=30,87,116
BackgroundNormal=61,174,233
DecorationFocus=61,174,233
DecorationHover=61,174,233
ForegroundActive=252,252,252
ForegroundInactive=161,169,177
ForegroundLink=253,188,75
ForegroundNegative=176,55,69
ForegroundNeutral=198,92,0
ForegroundNormal=252,252,252
ForegroundPositive=23,104,57
ForegroundVisited=155,89,182

[Colors:Tooltip]
BackgroundAlternate=42,46,50
BackgroundNormal=49,54,59
DecorationFocus=61,174,233
DecorationHover=61,174,233
ForegroundActive=61,174,233
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNegative=218,68,83
ForegroundNeutral=246,116,0
ForegroundNormal=252,252,252
ForegroundPositive=39,174,96
ForegroundVisited=155,89,182

[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
DecorationFocus=61,174,233
DecorationHover=61,174,233
ForegroundActive=61,174,233
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNegative=218,68,83
ForegroundNeutral=246,116,0
ForegroundNormal=252,252,252
ForegroundPositive=39,174,96
ForegroundVisited=155,89,182

[Colors:Window]
BackgroundAlternate=49,54,59
BackgroundNormal=42,46,50
DecorationFocus=61,174,233
DecorationHover=61,174,233
ForegroundActive=61,174,233
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundNegative=218,68,83
ForegroundNeutral=246,116,0
ForegroundNormal=252,252,252
ForegroundPositive=39,174,96
ForegroundVisited=155,89,182

[WM]
activeBackground=49,54,59
activeBlend=252,252,252
activeForeground=252,252,252
inactiveBackground=42,46,50
inactiveBlend=161,169,177
inactiveForeground=161,169,177
"""


def kde_session(directory):
    """The environment of a Plasma session whose settings are in directory."""
    directory.mkdir(mode=0o700)
    (directory / "kdeglobals").write_text(KDEGLOBALS)
    return {**KDE_SESSION, "XDG_CONFIG_HOME": str(directory)}


class Weston:
    """weston nested in a desktop's X server; stopped with the desktop."""

    SOCKET = "wayland-bench"  # in the desktop's runtime directory

    def __init__(self, desktop):
        self.log = desktop.dir / "weston.log"
        config = desktop.dir / "weston.ini"
        # Nothing of the machine's own weston.ini; no lock screen that would
        # take the focus from the programs.
        config.write_text("[shell]\nlocking=false\n")
        self.process = desktop.spawn(
            ["weston", "--backend=x11-backend.so", f"--socket={self.SOCKET}", f"--config={config}",
             "--idle-time=0", "--use-pixman", "--width=800", "--height=600",
             "--logger-scopes=log,proto", f"--log={self.log}"])
        socket = os.path.join(desktop.env["XDG_RUNTIME_DIR"], self.SOCKET)
        if not wait_until(lambda: os.path.exists(socket) or self.process.poll() is not None, 30) \
                or self.process.poll() is not None:
            desktop.fail("weston did not start")
        windows = []
        if not wait_until(lambda: windows.extend(self.find_windows(desktop.env)) or windows, 30):
            desktop.fail("weston's window did not show")
        self.window = windows[0]
        self.env = {name: value for name, value in desktop.env.items() if name != "DISPLAY"}
        self.env.update(WAYLAND_DISPLAY=self.SOCKET, XDG_SESSION_TYPE="wayland")

    @staticmethod
    def find_windows(env):
        found = subprocess.run(["xdotool", "search", "--class", "Weston Compositor"], env=env,
                               capture_output=True, text=True).stdout.split()
        return [int(window) for window in found]
