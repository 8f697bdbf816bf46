"""Where a window shows on a compositor nested in the test's X server: the
compositor draws its output into its X window, so the X server's pixels show
the windows it placed. A window is found as the pixels that differ from a
picture of the same screen taken before it showed, by more than the noise
that mutter dithers its background with, anew in every frame.

The compositors draw their own cursor where they last saw the pointer, and
on a busy machine that may still be where the X server started it when the
picture before is taken: the window is the largest patch of changed pixels,
and a cursor drawn elsewhere is a patch of its own. Where the cursor's spot
touches the window, the window is the rows and columns of that patch that
are mostly changed: the cursor's rows and columns are not."""

import itertools
import re
import subprocess

from harness import wait_until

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
        """The box (x, y, width, height) of the window in the largest patch
        of pixels that differ; None where none does."""
        found = subprocess.run(
            ["convert", before, after, "-compose", "difference", "-composite",
             "-threshold", NOISE, "-depth", "8", "-write", "pgm:-",
             "-define", "connected-components:verbose=true", "-connected-components", "8",
             "null:"],
            check=True, timeout=30, capture_output=True)
        # On standard output the mask of changed pixels, then the patches,
        # each as "  1: 384x176+39+214 230.5,301.6 67224 srgb(255,255,255)",
        # the colour also spelt gray(255) or white.
        rows, rest = mask(found.stdout)
        text = rest.decode(errors="replace")
        patches = [(int(area), tuple(map(int, (x, y, width, height))))
                   for width, height, x, y, area in re.findall(
                       r"^\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ (\d+) "
                       r"(?:srgb\(255,255,255\)|gray\(255\)|white)$", text, re.MULTILINE)]
        if not patches:
            return None
        return mostly_changed(rows, max(patches)[1])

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


def mask(output):
    """The changed pixels of the binary PGM at the start of output, as rows
    of bytes, and what follows it."""
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", output)
    width, height = int(header.group(1)), int(header.group(2))
    end = header.end() + width * height
    pixels = output[header.end():end]
    return [pixels[row * width:(row + 1) * width] for row in range(height)], output[end:]


def mostly_changed(rows, box):
    """Within the box, the rows and columns of which at least half the
    pixels changed: a window's, and not a cursor's that touches it."""
    x, y, width, height = box
    inside = [row[x:x + width] for row in rows[y:y + height]]
    kept_rows = [i for i, row in enumerate(inside) if len(row) - row.count(0) >= width / 2]
    kept_columns = [i for i in range(width)
                    if sum(1 for row in inside if row[i]) >= height / 2]
    if not kept_rows or not kept_columns:
        return box
    return (x + kept_columns[0], y + kept_rows[0], kept_columns[-1] - kept_columns[0] + 1,
            kept_rows[-1] - kept_rows[0] + 1)
