"""What is measured, in one run of one program, and the runs in their order.

Measured for each run of each program:

  ready   From just before the program is spawned to the moment its password
          field can take typing: the input focus is in a viewable window of
          the program's own X client, or that client holds the keyboard grab.
          Seen from outside by an X client of this script, which selects
          FocusChange and Structure events on the root window and on every
          top-level window as it is created, and between events polls
          GetInputFocus at least once a millisecond.  A FocusIn or FocusOut
          with mode Grab marks a keyboard grab; a program that grabs within
          a fraction of a millisecond of creating its window is seen through
          the root's focus events instead.  Windows are tied to the spawned
          process through the X-Resource extension (client XID base to PID),
          so a window manager's frames never count.  Resolution: about 1 ms
          (the poll interval plus a round trip); the time is taken when the
          monitor wakes, before its own checks.
          The password is typed the moment readiness is seen, so a run whose
          output is not exactly that password, with exit status 0, shows a
          "ready" that was not; it is reported and left out of the medians.
  exit    From just before a Return key press is injected with XTEST (what
          xdotool key does) to the process's exit, seen on a pidfd.  The
          password was typed --settle seconds earlier, so only the reaction to
          Return and the tear-down are timed.  Halfway through --settle a
          Shift key is pressed and released: the password is typed the moment
          readiness is seen, often before the toolkit has given its input
          method the focus, and a toolkit that sets its input method up on
          the first key it filters (Qt loads the locale's compose table then)
          would otherwise do that on Return, which no user's typing leaves
          for it.
  memory  Peak resident set size as the process itself reports it: VmHWM in
          /proc/PID/status, read once, right before Return is injected (after
          start-up, the typing and --settle seconds of idling).  The same
          source for every program; the pages a forked spawner carries until
          exec do not count, as they do in wait4's ru_maxrss.
  dirty   At the same moment, Private_Dirty summed over all the process's
          mappings (/proc/PID/smaps_rollup): its heap, stacks and the
          libraries' data it relocated or wrote, the pages that are its own
          alone.  Clean private pages are left out: they move with whatever
          else maps the same libraries.  The same figure is taken per
          mapping (/proc/PID/smaps) in the first measured run, for
          --dirty-by-mapping.
  plugins At the same moment of the first measured run, the image format
          plugins, icon engines and SVG libraries the process has mapped
          (/proc/PID/maps): what drawing its icons cost it.

Each program has one unrecorded warm-up run per condition, at the end of which
the accessibility bus is asked which programs are connected to it; then the
runs are interleaved: run 1 of every program in every condition, then run 2,
and so on.  Every run has a time limit (--timeout), after which its process
group is killed; everything started here is stopped at the end, also on
SIGINT, SIGTERM and SIGHUP.  How busy the machine was (load average, CPU time
of all processes, time stolen by a virtual machine's host) is printed with the
tables: figures of different runs compare only at a like load.  --baseline
measures a second build beside the first, so a change shows before and after
in the same runs.

"""

import os
import select
import signal
import statistics
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

from peers import Program
from support import say


@dataclass
class Sample:
    ready_ms: float = None
    exit_ms: float = None
    peak_kib: int = None
    dirty_kib: int = None
    how: str = None
    failure: str = ""


@dataclass
class Results:
    program: Program
    samples: list = field(default_factory=list)
    accessible: bool = None  # connected to the accessibility bus in the warm-up run
    dirty_by_mapping: dict = field(default_factory=dict)  # in the first measured run, in KiB
    image_plugins: list = None  # mapped in the first measured run, by file name

    def good(self):
        return [s for s in self.samples if not s.failure]

    def values(self, attribute):
        return [getattr(s, attribute) for s in self.good() if getattr(s, attribute) is not None]

    def median(self, attribute):
        values = self.values(attribute)
        return statistics.median(values) if values else None

    def middle_half(self, attribute):
        values = self.values(attribute)
        if len(values) < 2:
            return None
        quartiles = statistics.quantiles(values, n=4)
        return quartiles[0], quartiles[2]


def wait_readable(fd, seconds):
    return bool(select.select([fd], [], [], max(seconds, 0))[0])


def status_kib(pid, path, name):
    """A field in KiB of a running process's /proc file, or None."""
    try:
        with open(f"/proc/{pid}/{path}") as lines:
            for line in lines:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def peak_kib(pid):
    """VmHWM: the peak resident set size."""
    return status_kib(pid, "status", "VmHWM")


def dirty_kib(pid):
    """Private_Dirty summed over all mappings: the pages that are the
    process's own and written to (heap, stacks, relocated data)."""
    return status_kib(pid, "smaps_rollup", "Private_Dirty")


def dirty_by_mapping(pid):
    """Private_Dirty in KiB by what is mapped: a file's base name, [heap],
    [stack], or "anonymous" (other threads' stacks, allocators' arenas)."""
    sizes, name = {}, None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                fields = line.split()
                if not fields[0].endswith(":"):  # a mapping's first line
                    name = os.path.basename(fields[5]) if len(fields) > 5 else "anonymous"
                elif fields[0] == "Private_Dirty:" and int(fields[1]):
                    sizes[name] = sizes.get(name, 0) + int(fields[1])
    except OSError:
        return {}
    return sizes


def image_plugins(pid):
    """The image format plugins, icon engines and SVG libraries mapped."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            paths = {line.split(maxsplit=5)[5].strip() for line in maps
                     if len(line.split(maxsplit=5)) == 6}
    except OSError:
        return None
    def named(path):
        folder = os.path.basename(os.path.dirname(path))
        name = os.path.basename(path)
        return f"{folder}/{name}" if folder in ("imageformats", "iconengines") else name

    return sorted(named(path) for path in paths
                  if "/imageformats/" in path or "/iconengines/" in path or "Svg.so" in path
                  or "librsvg" in path)


def wait_ready(sample, child, pidfd, monitor, deadline, start):
    xfd = monitor.display.fileno()
    while True:
        woke = time.perf_counter_ns()  # before the checks' own round trips
        sample.how = monitor.ready(child.pid)
        if sample.how:
            sample.ready_ms = (woke - start) / 1e6
            return
        if time.monotonic() > deadline:
            sample.failure = "no focused window or keyboard grab before the time limit"
            return
        readable = select.select([xfd, pidfd], [], [], 0.001)[0]
        if pidfd in readable:
            sample.failure = "exited before it was ready"
            return


def type_and_settle(sample, pidfd, monitor, options):
    monitor.type_text(options.password)
    exited = wait_readable(pidfd, options.settle / 2)
    if not exited:
        monitor.tap_shift()
        exited = wait_readable(pidfd, options.settle / 2)
    if exited:
        sample.failure = "exited while the password was typed"


def return_to_exit(sample, pidfd, monitor, deadline):
    returned = time.perf_counter_ns()
    monitor.press_return()
    if wait_readable(pidfd, deadline - time.monotonic()):
        sample.exit_ms = (time.perf_counter_ns() - returned) / 1e6
    else:
        sample.failure = "still running after Return, at the time limit"


def end(child, pidfd):
    """Kills what is left of the run's process group and reaps the program."""
    if not wait_readable(pidfd, 0):
        os.killpg(child.pid, signal.SIGKILL)
    child.wait()
    os.close(pidfd)
    try:
        os.killpg(child.pid, signal.SIGKILL)  # anything it left behind
    except ProcessLookupError:
        pass


def check_output(sample, program, child, out, err, options):
    out.seek(0)
    err.seek(0)
    printed = out.read()
    if not sample.failure and printed != (options.password + "\n").encode():
        sample.failure = f"printed {printed!r}, exit status {child.returncode}"
    if not sample.failure and child.returncode != 0:
        sample.failure = f"exit status {child.returncode}"
    stderr = err.read().decode(errors="replace").strip()
    if not sample.failure and program.silent and stderr:
        sample.failure = f"wrote to standard error: {stderr[:200]!r}"
    if options.verbose and stderr:
        say(f"  {program.name} stderr: {stderr[:300]}")


def run_once(program, condition, options, warm_up=None, by_mapping=None):
    """One run; warm_up is, for the warm-up run, the Results whose
    accessibility is to be noted; by_mapping, for the first measured run,
    the Results whose dirty pages by mapping are (the warm-up is no good for
    those: a program's first run in a fresh HOME can load more, as GTK 3
    loads Mesa's software GL once)."""
    sample = Sample()
    monitor = condition.desktop.monitor
    monitor.forget()
    condition.system_bus.before_run()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter_ns()
        child = subprocess.Popen(program.command, env=condition.env(program), stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=err, start_new_session=True)
        pidfd = os.pidfd_open(child.pid)
        deadline = time.monotonic() + options.timeout
        try:
            wait_ready(sample, child, pidfd, monitor, deadline, start)
            if not sample.failure:
                type_and_settle(sample, pidfd, monitor, options)
            if not sample.failure:
                if warm_up is not None:
                    warm_up.accessible = child.pid in condition.desktop.accessible_pids()
                if by_mapping is not None:
                    by_mapping.dirty_by_mapping = dirty_by_mapping(child.pid)
                    by_mapping.image_plugins = image_plugins(child.pid)
                sample.peak_kib = peak_kib(child.pid)
                sample.dirty_kib = dirty_kib(child.pid)
                return_to_exit(sample, pidfd, monitor, deadline)
        finally:
            end(child, pidfd)
        check_output(sample, program, child, out, err, options)
    return sample


def measure(bench, options):
    for condition in bench.conditions:
        for result in condition.results:
            warm = run_once(result.program, condition, options, warm_up=result)
            if warm.failure:
                say(f"warm-up of {result.program.name} ({condition.name}), not counted: "
                    f"{warm.failure}")
    for run in range(1, options.runs + 1):
        for condition in bench.conditions:
            for result in condition.results:
                sample = run_once(result.program, condition, options,
                                  by_mapping=result if run == 1 else None)
                result.samples.append(sample)
                if sample.failure:
                    say(f"run {run} of {result.program.name} ({condition.name}) failed: {sample.failure}")
                elif options.verbose:
                    say(f"run {run} {result.program.name} ({condition.name}): ready "
                        f"{sample.ready_ms:.1f} ms ({sample.how}), exit {sample.exit_ms:.2f} ms, "
                        f"peak {sample.peak_kib} KiB, dirty private {sample.dirty_kib} KiB")
                time.sleep(0.1)


