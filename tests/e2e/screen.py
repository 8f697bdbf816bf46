"""Where a window shows on a compositor nested in the test's X server: the
compositor draws its output into its X window, so the X server's pixels show
the windows it placed. A window is found as the pixels that differ from a
picture of the same screen taken before it showed, by more than the noise
that mutter dithers its background with, anew in every frame."""

import itertools
import re
import subprocess

from harness import wait_until

# The pointer waits in the top left corner, where the nested compositors
# draw their own cursor over their output: that corner is left out.
POINTER_CORNER = 40
NOISE = "6%"


class Screen:
    def __init__(self, desktop):
        self.desktop = desktop
        self.numbers = itertools.count()

    def park_pointer(self):
        self.desktop.xdotool("mousemove", "--sync", "0", "0")

    def picture(self):
        """A picture of the whole X screen, in a file of the desktop's."""
        path = self.desktop.path(f"screen-{next(self.numbers)}.png")
        subprocess.run(["import", "-display", self.desktop.display, "-window", "root", path],
                       check=True, timeout=30, capture_output=True)
        return path

    def changed_box(self, before, after):
        """The bounding box (x, y, width, height) of the pixels that differ,
        outside the pointer's corner; None where none does."""
        corner = POINTER_CORNER - 1
        found = subprocess.run(
            ["convert", before, after, "-compose", "difference", "-composite",
             "-threshold", NOISE, "-fill", "black", "-draw", f"rectangle 0,0 {corner},{corner}",
             "-format", "%@", "info:"],
            check=True, timeout=30, capture_output=True, text=True).stdout
        size = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", found.strip())
        if size is None:
            return None
        width, height, x, y = map(int, size.groups())
        # An unchanged picture trims to a single pixel.
        return None if (width, height) == (1, 1) else (x, y, width, height)

    def wait_settled(self, before, check, timeout=30):
        """Waits until the changed box passes the check and stays the same
        from one picture to the next (a compositor may animate a window
        in); returns it, or None."""
        seen = [None]

        def settled():
            box = self.changed_box(before, self.picture())
            previous, seen[0] = seen[0], box
            return box is not None and box == previous and check(box)

        return seen[0] if wait_until(settled, timeout, interval=0.1) else None
