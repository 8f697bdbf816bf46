"""The typed password leaves the program once, as the line on standard
output, and in no other way. strace records every buffer the program hands
to write, writev, sendmsg and sendto over a whole run in which a password is
typed and confirmed, on Wayland (nested weston, its desktop shell and input
method) and on X11 (plain, with ibus as input method, with a screen reader
listening on the accessibility bus)."""

import glob
import json
import os
import re
import subprocess
import unittest

from harness import (PROGRAM, Desktop, Prompt, WaylandPrompt, Weston, accessibility_tree, find_nodes,
                     tracing, wait_until)

# Mixed case, digits and punctuation: no three of its characters in a row
# turn up by chance in what a display, input method or bus connection carries.
PASSWORD = "Zq8;Xj5 Kw%v"
CALLS = ("write", "writev", "sendmsg", "sendto")

CALL = re.compile(r"(\w+)\((\d+), (.*)")
# With -xx strace shows every byte as \xNN; "..." after the quote marks a cut.
STRING = re.compile(r'"((?:\\x[0-9a-f]{2})*)"(\.\.\.)?')


def call_data(line):
    """The call, descriptor and data of one line of `strace -xx` output, the
    buffers of an iovec array joined in order; None for a line that is no
    call. A buffer strace did not show whole is an error, not an empty one."""
    match = CALL.match(line)
    if not match or match.group(1) not in CALLS:
        return None
    name, descriptor, rest = match.groups()
    if name in ("writev", "sendmsg"):
        array = re.match(r"\[", rest) if name == "writev" else re.search(r"msg_iov=(\[|NULL)", rest)
        if not array:
            raise ValueError(f"strace did not show the buffers: {line}")
        starts = [found.end() for found in re.finditer(r"iov_base=", rest)]
    else:
        starts = [0]
    data = b""
    for start in starts:
        if rest.startswith("NULL", start):
            continue
        string = STRING.match(rest, start)
        if not string:
            raise ValueError(f"strace did not show a buffer: {line}")
        if string.group(2):
            raise ValueError(f"strace cut a buffer short: {line}")
        data += bytes.fromhex(string.group(1).replace("\\x", ""))
    return name, int(descriptor), data


def pieces(secret, length=3):
    """Every `length` characters in a row of the secret, as UTF-8 and as
    UTF-16 (Qt's own form of text)."""
    runs = {secret[i:i + length] for i in range(len(secret) - length + 1)}
    return {run.encode(codec) for run in runs for codec in ("utf-8", "utf-16-le", "utf-16-be")}


def carriers(calls, secret):
    """What went to standard output, and each other call that carried a piece
    of the secret. A piece can also span two calls on one descriptor (a
    stream written in parts), so each call is searched with the end of the
    one before it on its descriptor."""
    wanted = pieces(secret)
    overlap = max(map(len, wanted)) - 1
    output = b""
    before = {}
    found = []
    for name, descriptor, data in calls:
        if descriptor == 1:
            output += data
            continue
        searched = before.get(descriptor, b"") + data
        before[descriptor] = data[-overlap:]
        hits = [piece for piece in wanted if piece in searched]
        if hits:
            at = min(searched.find(piece) for piece in hits)
            excerpt = searched[max(0, at - 12):at + 24]
            found.append(f"{name} on descriptor {descriptor}: ...{excerpt!r}...")
    return output, found


class Trace:
    """strace of the whole run. Every thread goes to a file of its own, so
    that no call is split over lines, and each line has its time, so that
    the calls of all threads (which share descriptors) can be put in order."""

    def __init__(self, desktop, name):
        self.prefix = desktop.path(name)

    def command(self, env):
        return [*tracing(env, "-ff", "-qq", "-ttt", "-xx", "-s", str(1 << 20), "-e",
                         "trace=" + ",".join(CALLS), "-o", self.prefix), PROGRAM, "Password:"]

    def calls(self):
        timed = []
        for path in glob.glob(self.prefix + ".*"):
            with open(path) as trace:
                for line in trace:
                    time, _, rest = line.partition(" ")
                    call = call_data(rest)
                    if call:
                        timed.append((float(time), call))
        return [call for _, call in sorted(timed, key=lambda pair: pair[0])]


def start(command, env, ready_line=None):
    """Starts a helper; one given a ready line says it on its first line."""
    output = subprocess.PIPE if ready_line else subprocess.DEVNULL
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                               stderr=subprocess.DEVNULL, text=True)
    if ready_line and process.stdout.readline().strip() != ready_line:
        raise AssertionError(f"{command[0]} did not start")
    return process


# Each session starts what its row needs on the desktop and gives back the
# environment of a run there and how to start one.

def weston_with_input_method(desktop):
    weston = Weston(desktop)
    if not wait_until(weston.input_method_running, 30):
        raise AssertionError("weston's input method did not start")
    return weston.env, lambda command: WaylandPrompt(weston, command)


def x11(desktop, env=None):
    env = env or desktop.env
    return env, lambda command: Prompt(desktop, env=env, command=command)


def x11_with_ibus(desktop):
    """ibus-daemon on the session bus, with no panel or extension (there is
    nothing to show them on); Qt takes it as input method on request."""
    desktop.processes.append(start(["ibus-daemon", "--single", "--panel=disable",
                                    "--emoji-extension=disable"], desktop.env))
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
           "string:org.freedesktop.IBus"]

    def owned():
        answer = subprocess.run(ask, env=desktop.env, capture_output=True, text=True)
        return "boolean true" in answer.stdout

    if not wait_until(owned, 30):
        raise AssertionError("ibus-daemon did not start")
    return x11(desktop, dict(desktop.env, QT_IM_MODULE="ibus"))


def screen_reader(desktop):
    """A listener for text changes on the accessibility bus."""
    script = os.path.join(os.path.dirname(__file__), "atspi_listen.py")
    listener = start(["/usr/bin/python3", script], desktop.env, ready_line="listening")
    desktop.processes.append(listener)
    return listener


def x11_with_screen_reader(desktop):
    screen_reader(desktop)
    return x11(desktop)


# Name: (accessibility bus, session, what the program must be seen sending
# besides its window's name, so that the row is known to use that channel).
# ibus needs a session bus, which comes with the accessibility bus here.
SESSIONS = {
    "wayland_weston_input_method": (False, weston_with_input_method, None),
    "x11": (False, x11, None),
    "x11_ibus": (True, x11_with_ibus, None),
    "x11_screen_reader": (True, x11_with_screen_reader, b"TextChanged"),
}


class SecretStaysIn(unittest.TestCase):
    # Whether an input method takes part in a run is itself a race in Qt (on
    # weston about one run in sixty never turns text input on), so each
    # session has a few runs.
    RUNS = 3

    def setUp(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")

    def traced_run(self, desktop, session, run):
        env, start_run = session
        trace = Trace(desktop, f"trace-{run}")
        prompt = start_run(trace.command(env))
        prompt.wait_focused(timeout=60)
        if isinstance(prompt, WaylandPrompt):
            self.assertTrue(prompt.uses_wayland_platform(), "Qt chose its Wayland platform")
        prompt.type(PASSWORD).key("Return")
        self.assertEqual(prompt.finish(60), 0)
        self.assertEqual(prompt.output, (PASSWORD + "\n").encode())
        return trace.calls()

    def test_typed_password_goes_to_standard_output_only(self):
        for name, (accessibility, session, also_sent) in SESSIONS.items():
            with self.subTest(name):
                desktop = Desktop(accessibility=accessibility)
                self.addCleanup(desktop.close)
                started = session(desktop)
                for run in range(1, self.RUNS + 1):
                    calls = self.traced_run(desktop, started, run)
                    output, found = carriers(calls, PASSWORD)
                    self.assertEqual(output, (PASSWORD + "\n").encode(),
                                     f"run {run}: the one line, written once")
                    sent = b"".join(data for _, descriptor, data in calls if descriptor != 1)
                    # The trace is read: what the program told its display is in it.
                    self.assertIn(b"tamsel-askpass", sent, f"run {run}")
                    if also_sent:
                        self.assertIn(also_sent, sent, f"run {run}")
                    if found:
                        self.fail(f"run {run}: {len(found)} calls carried the password:\n"
                                  + "\n".join(found))


class ScreenReader(unittest.TestCase):
    """A screen reader is told that the field changed, never what was typed."""

    def test_listener_hears_no_typed_character(self):
        if not PROGRAM:
            self.skipTest("TAMSEL_ASKPASS names no program")
        desktop = Desktop(accessibility=True)
        self.addCleanup(desktop.close)
        listener = screen_reader(desktop)
        # A character typed again after BackSpace: what is taken out is told too.
        prompt = Prompt(desktop).wait_focused().type(PASSWORD).key("BackSpace")
        prompt.type(PASSWORD[-1])
        # Nor does the field give its text to a reader that asks for it.
        field = find_nodes(accessibility_tree(desktop, prompt.process.pid), role="password text")
        self.assertEqual(len(field), 1)
        self.assertFalse(set(field[0]["text"] or "") & set(PASSWORD), field[0]["text"])
        prompt.key("Return")
        self.assertEqual(prompt.finish(), 0)
        self.assertEqual(prompt.output, (PASSWORD + "\n").encode())
        listener.terminate()
        heard = [json.loads(line) for line in listener.stdout]
        changes = [event for event in heard if event["role"] == "password text"]
        self.assertTrue(changes, "the listener heard the field change")
        told = "".join(event["text"] or "" for event in changes)
        if set(told) & set(PASSWORD):
            self.fail(f"a listener on the accessibility bus was told {told!r} of the field")


class TraceParsing(unittest.TestCase):
    """Reading strace's lines: a fault here would hide a leak."""

    def test_lines(self):
        cases = {
            "write": ('write(1, "\\x70\\x77\\x0a", 3) = 3', ("write", 1, b"pw\n")),
            "failed_call_counts": ('write(2, "\\x61", 1) = -1 EBADF (Bad file descriptor)',
                                   ("write", 2, b"a")),
            "writev_joined_in_order": (
                'writev(3, [{iov_base="\\x61\\x62", iov_len=2}, {iov_base=NULL, iov_len=0}, '
                '{iov_base="", iov_len=0}, {iov_base="\\x63", iov_len=1}], 4) = 3',
                ("writev", 3, b"abc")),
            "sendmsg_joined_in_order": (
                'sendmsg(5, {msg_name=NULL, msg_namelen=0, msg_iov=[{iov_base="\\x61", iov_len=1},'
                ' {iov_base="\\x62\\x63", iov_len=2}], msg_iovlen=2, msg_control=[{cmsg_len=20, '
                'cmsg_level=SOL_SOCKET, cmsg_type=SCM_RIGHTS, cmsg_data=[7]}], msg_controllen=20, '
                'msg_flags=0}, MSG_DONTWAIT|MSG_NOSIGNAL) = 3',
                ("sendmsg", 5, b"abc")),
            "sendto": ('sendto(4, "\\x61\\x62", 2, MSG_NOSIGNAL, NULL, 0) = 2',
                       ("sendto", 4, b"ab")),
            "other_call": ('read(3, "\\x61", 1) = 1', None),
            "signal": ("--- SIGTERM {si_signo=SIGTERM, si_code=SI_USER} ---", None),
            "exit": ("+++ exited with 0 +++", None),
        }
        for name, (line, expected) in cases.items():
            with self.subTest(name):
                self.assertEqual(call_data(line), expected)

    def test_buffers_not_shown_whole_are_errors(self):
        cases = {
            "cut_short": 'write(3, "\\x61\\x62"..., 4096) = 4096',
            "iovec_cut_short": 'writev(3, [{iov_base="\\x61"..., iov_len=4096}], 1) = 4096',
            "address_only": "write(3, 0x7ffd12345678, 10) = -1 EFAULT (Bad address)",
            "iovec_array_address_only": "writev(3, 0x7ffd12345678, 2) = -1 EFAULT (Bad address)",
            "message_address_only": "sendmsg(3, 0x7ffd12345678, 0) = -1 EFAULT (Bad address)",
        }
        for name, line in cases.items():
            with self.subTest(name), self.assertRaises(ValueError):
                call_data(line)

    def test_pieces_of_the_secret_are_found(self):
        cases = {
            "three_in_a_row": ([("sendmsg", 3, b"\x00\x05Zq8\x00")], 1),
            "two_only": ([("sendmsg", 3, b"Zq\x00q8")], 0),
            "utf16": ([("writev", 5, "j5 ".encode("utf-16-le"))], 1),
            "split_over_two_calls_on_a_stream": ([("write", 3, b"xZq"), ("write", 3, b"8y")], 1),
            "split_over_two_descriptors": ([("write", 3, b"xZq"), ("write", 4, b"8y")], 0),
            "standard_output": ([("write", 1, PASSWORD.encode())], 0),
        }
        for name, (calls, count) in cases.items():
            with self.subTest(name):
                self.assertEqual(len(carriers(calls, PASSWORD)[1]), count)


if __name__ == "__main__":
    unittest.main()
