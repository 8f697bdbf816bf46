"""The program natively on a Wayland compositor (weston, headless): Qt picks
its Wayland platform by itself, the dialog shows, and the ends of a run
behave as on X11."""

import os
import signal
import subprocess
import unittest

from harness import PROGRAM, Desktop, accessibility_tree, find_nodes, wait_until


class Wayland(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        self.desktop = Desktop(accessibility=True)
        self.addCleanup(self.desktop.close)
        env = self.desktop.env
        env.pop("DISPLAY")
        env.pop("QT_QPA_PLATFORM")
        env.update(WAYLAND_DISPLAY="wayland-tamsel", XDG_SESSION_TYPE="wayland")
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--shell=kiosk-shell.so",
             "--socket=wayland-tamsel", "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.desktop.processes.append(self.compositor)
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "wayland-tamsel")
        self.assertTrue(wait_until(lambda: os.path.exists(socket)), "weston did not start")

    def start(self):
        process = subprocess.Popen([PROGRAM, "Password:"], env=self.desktop.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        tree = accessibility_tree(self.desktop, process.pid)
        self.assertIsNotNone(tree, "the dialog never showed")
        self.assertEqual(len(find_nodes(tree, role="password text")), 1)
        with open(f"/proc/{process.pid}/maps") as maps:
            self.assertIn("libQt6WaylandClient", maps.read(), "Qt chose its Wayland platform")
        return process

    def assertCancelled(self, process):
        output, errors = process.communicate(timeout=15)
        self.assertEqual((process.returncode, output, errors), (1, b"", b""))

    def test_dialog_shows_natively_and_a_signal_cancels(self):
        process = self.start()
        process.send_signal(signal.SIGTERM)
        self.assertCancelled(process)

    def test_compositor_going_away_cancels(self):
        process = self.start()
        self.compositor.kill()
        self.compositor.wait()
        self.assertCancelled(process)


if __name__ == "__main__":
    unittest.main()
