"""A fingerprint machine of a test's own: Debian's fprintd with libfprint's
virtual reader, on a private system bus that starts it, and polkitd, by bus
activation, with the prints that fprintd stores kept in the rig's folder.
Nothing of the machine's own D-Bus, polkit or /var/lib/fprint is touched.

    with FingerprintRig() as rig:           # polkitd running, fprintd not yet
        rig.enroll()                        # a finger of the running user
        env = rig.client_env(base_env)      # a client's DBUS_SYSTEM_BUS_ADDRESS
        rig.start_daemon()                  # fprintd running
        rig.stop_daemon()                   # the next client starts it again

    FingerprintRig(reader=False)            # fprintd without any reader

How the pieces work:
- libfprint's virtual_device driver makes a reader when FP_VIRTUAL_DEVICE in
  fprintd's environment names a socket path. While the reader is open (from
  fprintd's Claim), the driver listens there and takes one command per
  connection; "SCAN <id>" is a finger touching it. An enrolment needs one
  SCAN per stage (the device's num-enroll-stages, 5 for this driver). SCANs
  that arrive early wait in the driver's queue (the first must come within
  half a second of the enrolment asking for it), but a connection is only
  read once the one before it has been.
- fprintd 1.94 keeps prints under $STATE_DIRECTORY (systemd sets it to
  /var/lib/fprint); the service file sets it to the rig's folder. fprintd
  runs with --no-timeout, so it stays until stop_daemon() rather than
  leaving after 30 idle seconds.
- fprintd asks polkit before it lists or enrols prints. polkit authorizes
  uid 0 for every action, and ordinary users only in an active login
  session, which a test machine does not have: so the rig runs as root
  only (usable() says why not), and needs no polkit rule of its own.
  polkitd itself drops to the polkitd user before it connects to the bus.
"""

import os
import pwd
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import time

FPRINTD = "/usr/libexec/fprintd"
POLKITD = "/usr/lib/polkit-1/polkitd"
FPRINT_NAME = "net.reactivated.Fprint"
POLKIT_NAME = "org.freedesktop.PolicyKit1"
MANAGER_PATH = "/net/reactivated/Fprint/Manager"
# A socket path must fit in sockaddr_un.
SOCKET_PATH_MAX = 107

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

SERVICE_FILE = "[D-BUS Service]\nName={name}\nExec={command}\n"


def _die_with_parent():
    """Run in the child: ends it when the test process goes, however it goes."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError(f"fingerprint rig: {what} within {timeout} s")


class FingerprintRig:
    @staticmethod
    def usable():
        """None when the rig can run here, or the reason why not."""
        if os.geteuid() != 0:
            return "fprintd lists prints only for root outside a login session"
        for program in (FPRINTD, POLKITD, "dbus-daemon", "dbus-send", "fprintd-enroll"):
            if not shutil.which(program):
                return f"{program} is not installed"
        return None

    def __init__(self, reader=True, parent=None):
        """Starts the bus and polkitd; fprintd starts when a client asks for
        it. reader: whether fprintd has the virtual reader. parent: where the
        rig's folder goes (the temporary folder by default); socket paths
        must stay short, and the polkitd user must reach the bus there."""
        reason = self.usable()
        if reason:
            raise RuntimeError(f"fingerprint rig: {reason}")
        self.dir = tempfile.mkdtemp(prefix="tamsel-fp-", dir=parent)
        # polkitd drops to its own user before it connects to the bus.
        os.chmod(self.dir, 0o755)
        self.socket = os.path.join(self.dir, "system_bus_socket")
        self.reader = os.path.join(self.dir, "reader") if reader else None
        self.prints = os.path.join(self.dir, "prints")
        self.address = "unix:path=" + self.socket
        self.bus = None
        try:
            self._write_configuration()
            self._start_bus()
            self._call(POLKIT_NAME, "/org/freedesktop/PolicyKit1/Authority",
                       "org.freedesktop.DBus.Peer.Ping")
        except BaseException:
            self.close()
            raise

    def client_env(self, base=None):
        """An environment in which D-Bus clients take the rig's bus for the
        system bus."""
        env = dict(os.environ if base is None else base)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self.address
        return env

    def daemon_running(self):
        return self._has_owner(FPRINT_NAME)

    def start_daemon(self):
        """Starts fprintd, if it isn't running, and returns once it serves."""
        self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.StartServiceByName", "string:" + FPRINT_NAME,
                   "uint32:0")

    def stop_daemon(self):
        """Ends fprintd, if it runs, and returns once it is gone from the bus
        and from the process table: the next client starts it anew."""
        self._end(FPRINT_NAME)

    def enroll(self, user=None, finger="right-index-finger"):
        """Enrols a finger with fprintd-enroll, touching the virtual reader
        once per stage. user: the running user by default."""
        if self.reader is None:
            raise RuntimeError("fingerprint rig: there is no reader to enrol on")
        user = user or pwd.getpwuid(os.getuid()).pw_name
        stages = self._enroll_stages()
        enrolment = subprocess.Popen(["fprintd-enroll", "-f", finger, user],
                                     env=self.client_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            for _ in range(stages):
                _wait_until(lambda: self._touch(f"SCAN {user}-{finger}"), 10,
                            "the reader did not open for the enrolment")
            output, _ = enrolment.communicate(timeout=30)
        finally:
            if enrolment.poll() is None:
                enrolment.kill()
                enrolment.communicate()
        if enrolment.returncode != 0 or "enroll-completed" not in output:
            raise RuntimeError(f"fingerprint rig: enrolment failed:\n{output}")

    def close(self):
        """Ends fprintd, polkitd and the bus, and removes the folder."""
        if self.bus is not None and self.bus.poll() is None:
            # The services first, while the bus is there to reap them.
            for name in (FPRINT_NAME, POLKIT_NAME):
                self._end(name)
            self.bus.terminate()
            try:
                self.bus.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.bus.kill()
                self.bus.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def _write_configuration(self):
        for path in (self.socket, self.reader or ""):
            if len(path) > SOCKET_PATH_MAX:
                raise RuntimeError(f"fingerprint rig: socket path too long: {path}")
        services = os.path.join(self.dir, "services")
        os.makedirs(services)
        os.makedirs(self.prints, mode=0o700)
        with open(os.path.join(self.dir, "bus.conf"), "w") as file:
            file.write(BUS_CONFIG.format(socket=self.socket, services=services))
        environment = [f"STATE_DIRECTORY={self.prints}"]
        if self.reader:
            environment.append(f"FP_VIRTUAL_DEVICE={self.reader}")
        fprintd = ["/usr/bin/env", *environment, FPRINTD, "--no-timeout"]
        for name, command in ((FPRINT_NAME, fprintd), (POLKIT_NAME, [POLKITD, "--no-debug"])):
            with open(os.path.join(services, name + ".service"), "w") as file:
                file.write(SERVICE_FILE.format(name=name, command=shlex.join(command)))

    def _start_bus(self):
        """dbus-daemon, and through it the services it starts, with an
        environment of their own; their output goes to a log in the folder."""
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "DBUS_SYSTEM_BUS_ADDRESS": self.address}
        read, write = os.pipe()
        with open(os.path.join(self.dir, "services.log"), "w") as log:
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--config-file=" + os.path.join(self.dir, "bus.conf"),
                 "--nofork", f"--print-address={write}"],
                pass_fds=[write], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                preexec_fn=_die_with_parent)
        os.close(write)
        with os.fdopen(read) as ready:
            if not ready.readline().strip():
                raise RuntimeError("fingerprint rig: the bus did not start")

    def _call(self, destination, path, method, *arguments):
        result = subprocess.run(
            ["dbus-send", "--system", "--print-reply", "--reply-timeout=10000",
             "--dest=" + destination, path, method, *arguments],
            env=self.client_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"fingerprint rig: {method} failed: {result.stderr.strip()}")
        return result.stdout

    def _end(self, name):
        pid = self._pid_of(name)
        if pid is None:
            return
        os.kill(pid, signal.SIGTERM)
        _wait_until(lambda: not self._has_owner(name), 10, f"{name} did not leave the bus")
        _wait_until(lambda: not os.path.exists(f"/proc/{pid}"), 10, f"{name} did not end")

    def _has_owner(self, name):
        reply = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.NameHasOwner", "string:" + name)
        return "boolean true" in reply

    def _pid_of(self, name):
        try:
            reply = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.GetConnectionUnixProcessID",
                               "string:" + name)
        except RuntimeError:
            return None  # no owner
        return int(reply.split("uint32")[1].split()[0])

    def _enroll_stages(self):
        reply = self._call(FPRINT_NAME, MANAGER_PATH,
                           "net.reactivated.Fprint.Manager.GetDefaultDevice")
        device = reply.split('object path "')[1].split('"')[0]
        reply = self._call(FPRINT_NAME, device, "org.freedesktop.DBus.Properties.Get",
                           "string:net.reactivated.Fprint.Device", "string:num-enroll-stages")
        return int(reply.split("int32")[1].split()[0])

    def _touch(self, command):
        """One command to the virtual reader, once it listens (False until
        then). The reader drops a connection it has not read when the next
        one comes, so this waits until the reader has read the command and
        closed the connection."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            try:
                connection.connect(self.reader)
            except (FileNotFoundError, ConnectionRefusedError):
                return False
            connection.settimeout(10)
            connection.sendall(command.encode())
            while connection.recv(256):
                pass
        return True
