"""What every part of the bench uses: messages, waiting, daemons, packages."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def say(*parts):
    print(*parts, file=sys.stderr, flush=True)


def installed(package):
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                            capture_output=True, text=True).stdout
    return status == "install ok installed"


def install(packages):
    """Installs what is missing of packages when run as root; returns what is still missing."""
    missing = [p for p in dict.fromkeys(packages) if not installed(p)]
    if missing and os.geteuid() == 0:
        say("installing:", " ".join(missing))
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *missing],
                       check=True, stdout=subprocess.DEVNULL,
                       env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        missing = [p for p in missing if not installed(p)]
    return missing


def start_with_address(command, env):
    """Starts a daemon in a session of its own that prints its address on its first line."""
    daemon = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, text=True, env=env, start_new_session=True)
    return daemon, daemon.stdout.readline().strip()


def wait_until(predicate, seconds=10, interval=0.01):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return False


def dbus_call(env, bus, destination, path, method, *arguments):
    """A method call with dbus-send (bus: "--session", "--system" or "--bus=ADDRESS");
    its printed reply, or None."""
    result = subprocess.run(["dbus-send", bus, "--print-reply=literal", f"--dest={destination}",
                             path, method, *arguments], env=env, capture_output=True, text=True,
                            timeout=10)
    return result.stdout if result.returncode == 0 else None


def stop(child):
    if child.poll() is None:
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()


def e2e_module(name):
    """A module of the end-to-end tests' (tests/e2e)."""
    import importlib
    sys.path.insert(0, str(REPO / "tests" / "e2e"))
    try:
        return importlib.import_module(name)
    finally:
        sys.path.pop(0)


def fingerprint_rig():
    """The end-to-end tests' rig for fprintd with libfprint's virtual reader."""
    return e2e_module("fingerprint_rig").FingerprintRig


