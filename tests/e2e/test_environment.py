"""No change to the environment while the process has a second thread:
setenv and putenv can move the array of variables (and free the old one)
under a getenv on another thread. A preloaded library records every change
with the thread count of the moment, over whole runs on X11, on Wayland, and
in GNOME and KDE sessions."""

import os

from harness import Prompt, WaylandPrompt, Weston, DesktopTest

WATCH = os.environ.get("TAMSEL_ENVIRONMENT_WATCH", "")

# Qt's xcb platform removes the startup notification's id once its event
# thread runs, and its Wayland platform the activation token once it has
# asked for activation with it; glibc's unsetenv moves pointers down in
# place and frees or moves no memory, so a getenv beside it reads nothing
# freed.
ALLOWED_WITH_THREADS = {("unsetenv", "DESKTOP_STARTUP_ID"), ("unsetenv", "XDG_ACTIVATION_TOKEN")}


def changes(log_path):
    """(call, name, threads) for every change the run made."""
    if not os.path.exists(log_path):
        return []
    with open(log_path) as log:
        return [(call, name, int(threads))
                for call, name, threads in (line.split(" ") for line in log.read().splitlines())]


class ChangesBeforeThreads(DesktopTest):
    accessibility = True

    def setUp(self):
        if not WATCH:
            self.skipTest("TAMSEL_ENVIRONMENT_WATCH names no library")
        super().setUp()
        kde_config = self.desktop.path("config")
        with open(os.path.join(kde_config, "kdeglobals"), "w") as file:
            file.write("[General]\nColorScheme=BreezeDark\n[Icons]\nTheme=breeze-dark\n")

    def watched(self, env, name):
        log = self.desktop.path(f"environment-{name}.log")
        asan = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        return dict(env, LD_PRELOAD=WATCH, TAMSEL_ENVIRONMENT_LOG=log, ASAN_OPTIONS=asan), log

    def run_on_x11(self, name, session):
        env, log = self.watched(dict(self.desktop.env, **session), name)
        prompt = Prompt(self.desktop, env=env, command=[self.desktop.program, "Password:"])
        self.assertRun(prompt.wait_focused(timeout=60).type("pw").key("Return"), 0, b"pw\n", 30)
        return changes(log)

    def run_on_wayland(self, name, session):
        if not hasattr(self, "weston"):
            self.weston = Weston(self.desktop)
            self.wayland_env = self.weston.env
        env, log = self.watched(dict(self.wayland_env, **session), name)
        self.weston.env = env
        prompt = WaylandPrompt(self.weston, command=[self.desktop.program, "Password:"])
        prompt.wait_focused(timeout=60)
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n", 30)
        return changes(log)

    def test_no_change_while_a_second_thread_runs(self):
        gnome = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_DESKTOP": "gnome",
                 "DESKTOP_SESSION": "gnome"}
        kde = {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5",
               "KDE_FULL_SESSION": "true", "DESKTOP_SESSION": "plasma"}
        cases = {
            "x11": (self.run_on_x11, {"DESKTOP_STARTUP_ID": "tamsel-test_TIME0"}),
            "gnome_x11": (self.run_on_x11, gnome),
            "kde_x11": (self.run_on_x11, kde),
            "wayland": (self.run_on_wayland, {}),
            # Qt's GTK theme sets XCURSOR_SIZE and XCURSOR_THEME on Wayland
            # after GTK's threads started: under GNOME it must not be loaded.
            "gnome_wayland": (self.run_on_wayland, gnome),
            "kde_wayland": (self.run_on_wayland, kde),
        }
        for name, (run, session) in cases.items():
            with self.subTest(name):
                made = run(name, session)
                # The watch saw the program's own changes, made with one thread.
                self.assertIn(("setenv", "QT_IM_MODULE", 1), made)
                late = [change for change in made
                        if change[2] > 1 and change[:2] not in ALLOWED_WITH_THREADS]
                self.assertEqual(late, [])


if __name__ == "__main__":
    import unittest
    unittest.main()
