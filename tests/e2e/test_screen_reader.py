"""What a screen reader meets in the dialog: its parts, read through the
accessibility tree; what Orca itself says when the dialog opens (with
speech-dispatcher's dummy output, read from Orca's debug output); and the
show-password toggle, pressed through the accessibility bus and by the
keyboard, which changes what the field shows and no other way out of it."""

import json
import os
import re
import shutil
import subprocess
import threading
import unittest

from harness import (PROGRAM, DesktopTest, Prompt, accessibility_tree, find_nodes, runs_program,
                     wait_until)
from test_secret import Trace, carriers, screen_reader

TITLE = "Tamsel needs your password"
SHORT = "Enter your password to let Tamsel install this update."
LONG = " ".join(["This is a long explanation of what the program will do."] * 40)
HINT = "You can use your fingerprint for these prompts \u2014 turn it on in Tamsel Settings."
# A long text is told up to its last word within 1000 characters.
LONG_TOLD = LONG[:LONG.rfind(" ", 0, 1000)] + "\u2026"
PASSWORD = "Zq8;Xj5 Kw%v"
HELD = b"held before"


def parts(tree):
    """The named parts showing under the dialog, depth first: (role, name)."""
    found = []

    def walk(node):
        for child in node["children"]:
            if child["name"] and "showing" in child["states"]:
                found.append((child["role"], child["name"]))
            walk(child)

    walk(find_nodes(tree, role="dialog")[0])
    return found


class Structure(DesktopTest):
    """The dialog names and describes itself and its field, and gives its
    parts in the order they show."""

    accessibility = True

    CASES = {
        # name: (arguments, fingerprint hint, parts between the title and OK,
        #        the dialog's description, the field's)
        "short_text": ((), False,
                       [("label", SHORT), ("password text", "Password"),
                        ("push button", "Show password")],
                       "", SHORT),
        "long_text": ((LONG,), False,
                      [("text", TITLE), ("password text", "Password"),
                       ("push button", "Show password")],
                      LONG_TOLD, LONG_TOLD),
        "hint_shown": ((), True,
                       [("label", SHORT), ("password text", "Password"),
                        ("push button", "Show password"), ("label", HINT)],
                       "", SHORT + "\n" + HINT),
    }

    def test_parts(self):
        if os.path.exists("/etc/pam.d/sudo_local"):
            self.skipTest("this machine has a sudo_local of its own")
        self.desktop.start_fingerprint_service()
        stand_in_bus = self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"]
        for name, (arguments, hint, middle, dialog_told, field_told) in self.CASES.items():
            with self.subTest(name):
                system_bus = stand_in_bus if hint else "unix:path=" + self.desktop.path("none")
                prompt = Prompt(self.desktop, arguments=arguments,
                                env={"DBUS_SYSTEM_BUS_ADDRESS": system_bus}).wait_focused()
                tree = accessibility_tree(self.desktop, prompt.process.pid)
                self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
                dialog = find_nodes(tree, role="dialog")
                self.assertEqual([node["name"] for node in dialog], [TITLE])
                self.assertIn("modal", dialog[0]["states"])
                self.assertEqual(dialog[0]["description"], dialog_told)
                self.assertEqual(parts(tree), [("label", TITLE), *middle, ("push button", "OK"),
                                               ("push button", "Cancel")])
                field = find_nodes(tree, role="password text")[0]
                self.assertEqual(field["description"], field_told)
                self.assertIn("focused", field["states"])
                self.assertRun(prompt.key("Escape"), 1, b"")


class Orca:
    """Orca on the desktop's accessibility bus, speaking through
    speech-dispatcher's dummy module to libao's null device. What it says is
    read from its debug output, which goes to a terminal (a pseudo-terminal
    of the test's): Orca writes a file in blocks, a terminal line by line."""

    # The utterance, then the voice it is spoken in: Orca 43 writes it as
    # "'text'{...}", Orca 48 as "'text' {...}", with the voice's family nested in it.
    SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: ?\{.*\})?$")

    def __init__(self, desktop):
        speech = os.path.join(desktop.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(speech, exist_ok=True)
        with open(os.path.join(speech, "speechd.conf"), "w") as file:
            file.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                       'AudioOutputMethod "libao"\n')
        with open(os.path.join(desktop.env["HOME"], ".libao"), "w") as file:
            file.write("default_driver=null\n")
        preferences = desktop.path("orca")
        os.makedirs(preferences, exist_ok=True)
        self.lines = []
        self.reader, self.terminal = os.openpty()
        threading.Thread(target=self.read, daemon=True).start()
        process = subprocess.Popen(
            ["orca", "--user-prefs", preferences, "--debug-file", os.ttyname(self.terminal)],
            env=desktop.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.process = process
        desktop.processes.append(process)
        self.since = 0
        if not wait_until(lambda: "Screen reader on." in self.said() or process.poll() is not None,
                          60):
            raise AssertionError("Orca did not start")
        if process.poll() is not None:
            # Orca runs once per user: it ends at once where another Orca of
            # this user runs (another test run on the machine, as the same user).
            others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                                    capture_output=True, text=True).stdout.split()
            if others:
                raise unittest.SkipTest(f"another Orca of this user runs: {' '.join(others)}")
            raise AssertionError(f"Orca ended with status {process.returncode}")
        self.since = len(self.said())

    def read(self):
        with os.fdopen(self.reader, "rb") as terminal:
            try:
                for line in terminal:
                    self.lines.append(line.decode(errors="replace").rstrip("\r\n"))
            except OSError:  # the terminal closed
                pass

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.terminal)

    def said(self):
        """What Orca has said since the mark, one utterance an entry; one
        with a line break in it spans lines of the debug output."""
        spoken, pending = [], None
        for line in list(self.lines):
            if " - SPEECH OUTPUT: '" in line:
                pending = line
            elif pending is not None:
                pending += "\n" + line
            else:
                continue
            match = self.SPOKEN.search(pending)
            if match:
                spoken.append(match.group(1))
                pending = None
        return spoken[self.since:]


class OrcaSpeaks(DesktopTest):
    """What Orca says as the dialog opens: the title, the explanatory text
    (a long one from its start), then the field; each once. Each dialog
    meets an Orca of its own, as the first prompt after Orca starts does:
    Orca 48 keeps the objects it found gone by their Python hash, which is
    their address, for up to a minute, and an object of the next program
    made at the address of one of the last program's is taken for gone
    too (the field, in every third dialog or so, which it then never says)."""

    accessibility = True

    CASES = {
        # name: (arguments, fingerprint hint, the first utterance)
        "short_text": ((), False, f"{TITLE} dialog {SHORT}"),
        "long_text": ((LONG,), False, f"{TITLE} dialog {LONG_TOLD}"),
        "hint_shown": ((), True, f"{TITLE} dialog {SHORT} {HINT}"),
    }
    FIELD = "Password password text."

    def test_on_opening(self):
        if shutil.which("orca") is None:
            self.skipTest("Orca is not installed")
        if os.path.exists("/etc/pam.d/sudo_local"):
            self.skipTest("this machine has a sudo_local of its own")
        self.desktop.start_fingerprint_service()
        stand_in_bus = self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"]
        for name, (arguments, hint, opening) in self.CASES.items():
            with self.subTest(name):
                system_bus = stand_in_bus if hint else "unix:path=" + self.desktop.path("none")
                orca = Orca(self.desktop)
                try:
                    self.assertHeardOnOpening(orca, arguments, system_bus, opening)
                finally:
                    orca.close()

    def assertHeardOnOpening(self, orca, arguments, system_bus, opening):
        prompt = Prompt(self.desktop, arguments=arguments,
                        env={"DBUS_SYSTEM_BUS_ADDRESS": system_bus}).wait_focused()
        heard = wait_until(lambda: self.FIELD in orca.said(), 20)
        said = orca.said()
        self.assertTrue(heard, f"Orca never spoke of the field: {said}")
        # From the dialog's first word (whatever the desktop said before).
        said = said[next((i for i, text in enumerate(said) if text.startswith(TITLE)), 0):]
        self.assertEqual(said[:said.index(self.FIELD) + 1], [opening, self.FIELD])
        self.assertRun(prompt.key("Escape"), 1, b"")

    def test_a_hint_that_comes_late_is_said_once(self):
        """The fingerprint service answers once the dialog shows: Orca says
        the dialog and the field as without the hint, and the hint, once, as
        a notification (with the dialog it is in), and nothing of the focus,
        which stays in the field."""
        if shutil.which("orca") is None:
            self.skipTest("Orca is not installed")
        if os.path.exists("/etc/pam.d/sudo_local"):
            self.skipTest("this machine has a sudo_local of its own")
        service = self.desktop.start_fingerprint_service(behaviour=("delay=line",))
        orca = Orca(self.desktop)
        prompt = Prompt(self.desktop).wait_focused()
        service.stdin.write("answer\n")
        service.stdin.flush()
        heard = wait_until(lambda: any(HINT in text for text in orca.said())
                           and self.FIELD in orca.said(), 20)
        said = orca.said()
        self.assertTrue(heard, f"Orca never spoke the hint and the field: {said}")
        said = said[next((i for i, text in enumerate(said) if text.startswith(TITLE)), 0):]
        # The dialog first; the field and the hint after it, in the order they
        # came (on a busy machine the answer may come before Orca has read
        # the field out).
        self.assertEqual(said[0], f"{TITLE} dialog {SHORT}")
        self.assertIn(self.FIELD, said)
        self.assertRun(prompt.type("pw").key("Return"), 0, b"pw\n")
        said = orca.said()
        # No word of another part taking the focus.
        # Orca 43 says the role and the text in one utterance, Orca 48 in two.
        spoken = " ".join(said)
        self.assertEqual(spoken.count(HINT), 1, said)
        self.assertIn(f"notification {HINT}", spoken)
        self.assertFalse([text for text in said if "push button" in text], said)


class RevealToggle(DesktopTest):
    """The show-password toggle at the end of the field."""

    accessibility = True

    def tree(self, prompt):
        tree = accessibility_tree(self.desktop, self.program_pid(prompt))
        self.assertIsNotNone(tree, "the dialog never appeared in the accessibility tree")
        return tree

    def program_pid(self, prompt):
        """The program's process, whoever started it (a tracer, sudo and a
        tracer): the one whose window has the focus."""
        pid = self.desktop.focused_pid()
        return pid if pid is not None and runs_program(pid, PROGRAM) else prompt.process.pid

    def toggle(self, prompt, name):
        """The toggle, once it has the name; it is a part of the field."""
        def named():
            field = find_nodes(self.tree(prompt), role="password text")
            return field and find_nodes(field[0], role="push button", name=name)
        found = wait_until(named, timeout=10)
        self.assertTrue(found, f"no toggle named {name!r}")
        return found[0]

    def press(self, prompt, name):
        script = os.path.join(os.path.dirname(__file__), "atspi_press.py")
        result = subprocess.run(["/usr/bin/python3", script, str(self.program_pid(prompt)), name],
                                env=self.desktop.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.stdout.strip(), "pressed", result.stderr)

    def hold(self, selection):
        # xclip serves the selection from the background until another client takes it.
        subprocess.run(["xclip", "-selection", selection], input=HELD, env=self.desktop.env,
                       stderr=subprocess.DEVNULL, check=True, timeout=10)

    def held(self, selection):
        return subprocess.run(["xclip", "-o", "-selection", selection], env=self.desktop.env,
                              capture_output=True, timeout=10).stdout

    def test_pressed_through_the_accessibility_bus(self):
        listener = screen_reader(self.desktop)
        for selection in ("primary", "clipboard"):
            self.hold(selection)
        prompt = Prompt(self.desktop).wait_focused().type(PASSWORD[:5])
        self.toggle(prompt, "Show password")
        self.press(prompt, "Show password")
        self.toggle(prompt, "Hide password")
        prompt.type(PASSWORD[5:])
        field = find_nodes(self.tree(prompt), role="password text")[0]
        self.assertFalse(set(field["text"] or "") & set(PASSWORD), field["text"])
        prompt.key("ctrl+a")
        self.assertEqual(self.held("primary"), HELD, "selecting gave the selection nothing")
        prompt.key("ctrl+c")
        self.assertEqual(self.held("clipboard"), HELD, "copying gave the clipboard nothing")
        self.assertRun(prompt.key("End", "Return"), 0, (PASSWORD + "\n").encode())
        listener.terminate()
        heard = [json.loads(line) for line in listener.stdout]
        told = "".join(event["text"] or "" for event in heard if event["role"] == "password text")
        self.assertTrue(told, "the listener heard the field change")
        self.assertFalse(set(told) & set(PASSWORD), f"the listener was told {told!r}")

    def test_shown_password_leaves_only_on_standard_output(self):
        # Every buffer the program writes or sends, as in test_secret, with the
        # text shown before it is typed, selected and copied.
        screen_reader(self.desktop)
        trace = Trace(self.desktop, "trace")
        prompt = Prompt(self.desktop, env=self.desktop.env, command=trace.command(self.desktop.env))
        prompt.wait_focused(timeout=60).key("Tab", "space", "shift+Tab").type(PASSWORD)
        self.toggle(prompt, "Hide password")
        prompt.key("ctrl+a", "ctrl+c", "End", "Return")
        self.assertEqual(prompt.finish(60), 0)
        self.assertEqual(prompt.output, (PASSWORD + "\n").encode())
        output, found = carriers(trace.calls(), PASSWORD)
        self.assertEqual(output, (PASSWORD + "\n").encode())
        if found:
            self.fail(f"{len(found)} calls carried the password:\n" + "\n".join(found))

    def test_reached_by_the_keyboard(self):
        prompt = Prompt(self.desktop).wait_focused().type("ab").key("Tab")
        self.assertTrue(wait_until(lambda: "focused" in self.toggle(prompt, "Show password")["states"],
                                   timeout=10), "Tab reaches the toggle")
        prompt.key("space")
        self.assertIn("focused", self.toggle(prompt, "Hide password")["states"])
        prompt.key("shift+Tab", "End")
        self.assertRun(prompt.type("c").key("Return"), 0, b"abc\n")

    def test_named_in_dutch(self):
        settings = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Tamsel")
        os.makedirs(settings)
        with open(os.path.join(settings, "Tamsel.conf"), "w") as file:
            file.write("[General]\nappLanguage=nl\n")
        prompt = Prompt(self.desktop).wait_focused()
        self.toggle(prompt, "Wachtwoord tonen")
        self.press(prompt, "Wachtwoord tonen")
        self.toggle(prompt, "Wachtwoord verbergen")
        self.assertRun(prompt.key("Escape"), 1, b"")


if __name__ == "__main__":
    unittest.main()
