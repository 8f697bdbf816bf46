"""Takes the README's picture: the dialog in English with the fingerprint
hint, on an X server of its own.  Usage: screenshot.py OUTPUT.png"""

import subprocess
import sys

from harness import Desktop, Prompt


def main(output):
    desktop = Desktop(width=800, height=600)
    try:
        desktop.start_fingerprint_service()
        prompt = Prompt(desktop, arguments=(), env={"HOMEBREW_TAMSEL_ACTION": "update"})
        prompt.wait_focused().type("secret")
        subprocess.run(["import", "-display", desktop.display, "-window", prompt.window(), output],
                       check=True, timeout=30)
        prompt.key("Escape").finish()
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1])
