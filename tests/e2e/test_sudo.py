"""The real caller: sudo -A, run by an unprivileged user that the test makes
(only when the tests run as root, as CI does), with the program as its askpass."""

import os
import pwd
import secrets
import shutil
import subprocess
import tempfile
import unittest

from harness import PROGRAM, DesktopTest, Prompt

USER = "tamsel-e2e"
SUDOERS = "/etc/sudoers.d/tamsel-e2e"


def run(*command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class Sudo(DesktopTest):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("making a user needs root")
        if not shutil.which("sudo"):
            self.skipTest("sudo is not installed")
        super().setUp()
        self.password = "e2e " + secrets.token_hex(8)
        try:
            pwd.getpwnam(USER)
        except KeyError:
            run("useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", USER)
            self.addCleanup(self.remove_user)
        subprocess.run(["chpasswd"], input=f"{USER}:{self.password}\n", text=True, check=True)
        with open(SUDOERS, "w") as rule:
            rule.write(f"{USER} ALL=(root) /usr/bin/id\n")
        os.chmod(SUDOERS, 0o440)
        self.addCleanup(os.remove, SUDOERS)
        self.user_env()

    @staticmethod
    def remove_user():
        subprocess.run(["pkill", "-KILL", "-u", USER], stderr=subprocess.DEVNULL)
        run("userdel", USER)

    def user_env(self):
        """A copy of the installed program that the user can run, and the
        user's own home and runtime directory beside it. The build tree may
        sit where the user cannot go (under /root), and the machine's /tmp
        may not be theirs to write; /var/tmp is reachable by everyone."""
        entry = pwd.getpwnam(USER)
        place = tempfile.mkdtemp(prefix="tamsel-e2e-sudo-", dir="/var/tmp")
        self.addCleanup(shutil.rmtree, place, ignore_errors=True)
        os.chmod(place, 0o755)
        prefix = os.path.dirname(os.path.dirname(PROGRAM))
        shutil.copytree(prefix, os.path.join(place, "prefix"), symlinks=True)
        self.desktop.program = os.path.join(place, "prefix", "bin", os.path.basename(PROGRAM))
        for folder in ("home", "runtime"):
            os.makedirs(os.path.join(place, folder), mode=0o700)
            os.chown(os.path.join(place, folder), entry.pw_uid, entry.pw_gid)
        self.env = {
            "HOME": os.path.join(place, "home"),
            "XDG_RUNTIME_DIR": os.path.join(place, "runtime"),
            "XDG_CONFIG_HOME": os.path.join(place, "home"),
            "SUDO_ASKPASS": self.desktop.program,
        }

    def sudo(self):
        command = ["runuser", "-u", USER, "--", "env",
                   *(f"{name}={value}" for name, value in {**self.desktop.env, **self.env}.items()),
                   "sudo", "-A", "-k", "/usr/bin/id", "-u"]
        prompt = Prompt(self.desktop, env=None, command=command)
        return prompt.wait_focused(timeout=30)

    def test_right_password_runs_the_command(self):
        prompt = self.sudo()
        self.assertKeepsItsMemoryToItself(self.desktop.focused_pid())
        prompt.type(self.password).key("Return")
        self.assertEqual(prompt.finish(60), 0)
        self.assertEqual(prompt.output, b"0\n")

    def assertKeepsItsMemoryToItself(self, pid):
        """No core file, and not dumpable: the kernel then gives the process's
        /proc files to root, so its own user cannot read its memory."""
        with open(f"/proc/{pid}/limits") as limits:
            core = [line.split()[4:6] for line in limits if line.startswith("Max core file size")]
        self.assertEqual(core, [["0", "0"]])
        self.assertEqual(os.stat(f"/proc/{pid}").st_uid, pwd.getpwnam(USER).pw_uid)
        self.assertEqual(os.stat(f"/proc/{pid}/environ").st_uid, 0)

    def test_cancel_runs_nothing(self):
        prompt = self.sudo().type("not sent").key("Escape")
        self.assertNotEqual(prompt.finish(60), 0)
        self.assertEqual(prompt.output, b"")


if __name__ == "__main__":
    unittest.main()
