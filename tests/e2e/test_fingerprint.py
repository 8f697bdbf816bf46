"""The fingerprint hint against the real fprintd: Debian's daemon with
libfprint's virtual reader on a private system bus (fingerprint_rig), read
by the installed program through its accessibility tree, and by the probes
where a test names the PAM files or times the answer; and against a
stand-in that answers only once the dialog shows, or never."""

import os
import select
import subprocess
import tempfile
import unittest

from fingerprint_rig import FingerprintRig
from harness import DesktopTest, Prompt, accessibility_tree, find_nodes, wait_until

HINT = "You can use your fingerprint for these prompts \u2014 turn it on in Tamsel Settings."
BIOMETRY_PROBE = os.environ.get("TAMSEL_BIOMETRY_PROBE", "")
HINT_PROBE = os.environ.get("TAMSEL_HINT_PROBE", "")
# The answer counts until this long after the program started.
DEADLINE_US = 1_000_000


def machine_sets_up_fingerprints():
    """The program reads the machine's own PAM files, which may already turn
    fingerprints on for sudo; then it rightly shows no hint."""
    if os.path.exists("/etc/pam.d/sudo_local"):
        return True
    for name in os.listdir("/etc/pam.d"):
        try:
            with open(os.path.join("/etc/pam.d", name), errors="replace") as file:
                if "pam_fprintd.so" in file.read():
                    return True
        except OSError:
            pass
    return False


class RealDaemon(DesktopTest):
    accessibility = True

    def setUp(self):
        reason = FingerprintRig.usable()
        if reason:
            self.skipTest(reason)
        if not (BIOMETRY_PROBE and HINT_PROBE):
            self.skipTest("TAMSEL_BIOMETRY_PROBE and TAMSEL_HINT_PROBE name no probes")
        super().setUp()
        self.rig = FingerprintRig()
        self.addCleanup(self.rig.close)
        self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.rig.address

    def hint_shown(self, expected):
        """Whether the dialog shows the hint. One that is expected may join
        the shown dialog when fprintd answers after it showed (a daemon
        started on demand, a busy machine), so it is waited for."""
        prompt = Prompt(self.desktop).wait_focused()
        self.assertIsNotNone(accessibility_tree(self.desktop, prompt.process.pid),
                             "the dialog never appeared in the accessibility tree")

        def has_hint():
            tree = accessibility_tree(self.desktop, prompt.process.pid)
            return tree is not None and bool(find_nodes(tree, name=HINT))

        shown = wait_until(has_hint, 10) if expected else has_hint()
        self.assertRun(prompt.key("Escape"), 1, b"")
        return bool(shown)

    def probe(self, *command):
        result = subprocess.run(command, env=self.desktop.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, "", "the query writes nothing to standard error")
        return result.stdout.split()

    def skip_where_the_machine_decides(self):
        if machine_sets_up_fingerprints():
            self.skipTest("this machine's PAM files set up fingerprints already")

    def test_enrolled_finger_shows_the_hint(self):
        self.skip_where_the_machine_decides()
        self.rig.enroll()
        self.rig.start_daemon()
        self.assertTrue(self.hint_shown(True))

    def test_no_prints_no_hint(self):
        self.rig.start_daemon()
        self.assertFalse(self.hint_shown(False))
        can_evaluate, _, _, _ = self.probe(BIOMETRY_PROBE)
        self.assertEqual(can_evaluate, "0")

    def test_daemon_started_by_activation_answers_by_the_deadline(self):
        self.skip_where_the_machine_decides()
        self.rig.enroll()
        for run in range(3):
            with self.subTest(run=run):
                self.rig.stop_daemon()
                self.assertFalse(self.rig.daemon_running())
                can_evaluate, kind, answer_us, _ = self.probe(BIOMETRY_PROBE)
                self.assertEqual((can_evaluate, kind), ("1", "1"))
                self.assertLess(int(answer_us), DEADLINE_US)
                self.assertTrue(self.rig.daemon_running(), "the query started fprintd")
        self.rig.stop_daemon()
        self.assertTrue(self.hint_shown(True))

    def test_fingerprint_rule_in_the_sudo_stack_means_no_hint(self):
        self.rig.enroll()
        cases = {
            "rule": ("auth [success=end default=ignore] pam_fprintd.so max-tries=1\n", "0"),
            "no_rule": ("auth required pam_unix.so\n", "1"),
        }
        for name, (common_auth, hint) in cases.items():
            with self.subTest(name), tempfile.TemporaryDirectory(dir=self.desktop.scratch) as pam:
                with open(os.path.join(pam, "sudo"), "w") as file:
                    file.write("#%PAM-1.0\n@include common-auth\n")
                with open(os.path.join(pam, "common-auth"), "w") as file:
                    file.write(common_auth)
                self.assertEqual(self.probe(HINT_PROBE, os.path.join(pam, "sudo_local"), pam),
                                 [hint])


class LateAnswer(DesktopTest):
    """The dialog shows without waiting for the fingerprint service. A
    stand-in that answers only once the dialog shows (as a daemon starting
    cold may): the hint joins it, the window grows, and
    the focus and what was typed stay. One that never answers changes
    nothing, also once the program has given up on it."""

    accessibility = True

    def setUp(self):
        if machine_sets_up_fingerprints():
            self.skipTest("this machine's PAM files set up fingerprints already")
        super().setUp()

    def height(self):
        geometry = self.desktop.xdotool("getwindowfocus", "getwindowgeometry", "--shell")
        return int(dict(line.split("=") for line in geometry.splitlines())["HEIGHT"])

    def tree(self, prompt):
        tree = accessibility_tree(self.desktop, prompt.process.pid)
        self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
        return tree

    def hint_shown(self, prompt):
        """The hint as it joins the shown dialog: told as a notification."""
        tree = self.tree(prompt)
        return HINT in [node["name"] for node in find_nodes(tree, role="notification")]

    def assert_field_focused(self, prompt):
        field = find_nodes(self.tree(prompt), role="password text")[0]
        self.assertIn("focused", field["states"])

    def test_a_slow_service_adds_the_hint_to_the_shown_dialog(self):
        service = self.desktop.start_fingerprint_service(behaviour=("delay=line",))
        prompt = Prompt(self.desktop).wait_focused()
        first = self.height()
        prompt.type("ab")
        service.stdin.write("answer\n")
        service.stdin.flush()
        self.assertTrue(wait_until(lambda: self.height() > first), "the window never grew")
        self.assertTrue(wait_until(lambda: self.hint_shown(prompt)), "the hint never came")
        self.assert_field_focused(prompt)
        self.assertRun(prompt.type("cd").key("Return"), 0, b"abcd\n")

    def test_an_answer_as_the_window_shows_leaves_the_typing_alone(self):
        # The answer races the window's showing and the first keys: each
        # delay a few times, typed into at once, as a quick user does. With
        # a window manager the dialog asks it for its frame before it shows,
        # and the answer may come while it waits.
        for manager in ("none", "openbox"):
            if manager == "openbox":
                self.desktop.start_window_manager()
            for delay in (0, 30, 60, 90, 120):
                service = self.desktop.start_fingerprint_service(behaviour=(f"delay={delay}",))
                for run in range(3):
                    with self.subTest(manager=manager, delay=delay, run=run):
                        prompt = Prompt(self.desktop).wait_focused()
                        self.assertRun(prompt.type("pass").key("Return"), 0, b"pass\n")
                service.terminate()
                service.wait()

    def test_a_hung_service_changes_nothing(self):
        service = self.desktop.start_fingerprint_service(behaviour=("default-device=silent",))
        prompt = Prompt(self.desktop).wait_focused()
        first = self.height()
        prompt.type("ab")
        # The program's question leaves the bus when it gives up waiting.
        ready, _, _ = select.select([service.stdout], [], [], 60)
        self.assertTrue(ready, "the program never gave up on the service")
        self.assertEqual(service.stdout.readline().strip(), "abandoned")
        self.assertFalse(self.hint_shown(prompt))
        self.assertEqual(self.height(), first)
        self.assert_field_focused(prompt)
        self.assertRun(prompt.type("cd").key("Return"), 0, b"abcd\n")


if __name__ == "__main__":
    unittest.main()
