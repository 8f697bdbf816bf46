"""How busy the machine was, and the tables printed at the end."""

import os

from peers import BASELINE

# What every ratio is taken to.
REFERENCES = (BASELINE, "gnome-ssh-askpass", "x11-ssh-askpass")


def ratio(mine, theirs):
    if mine is None or not theirs:
        return "–"
    return f"{mine / theirs:.2f}×"


def number(value, digits=1):
    return "–" if value is None else f"{value:.{digits}f}"


def spread(pair):
    return "–" if pair is None else f"{pair[0]:.1f}–{pair[1]:.1f}"


ACCESSIBLE = {True: "connected", False: "not connected", None: "–"}


def table(condition, runs):
    results = condition.results
    lines = [
        "| program | typing-ready (ms) | middle half (ms) | Return → exit (ms) | peak memory (MiB) | "
        "accessibility bus | good runs |",
        "|---|---:|---:|---:|---:|---|---:|",
    ]
    for result in results:
        peak = result.median("peak_kib")
        lines.append(f"| {result.program.name} | {number(result.median('ready_ms'))} | "
                     f"{spread(result.middle_half('ready_ms'))} | {number(result.median('exit_ms'), 2)} | "
                     f"{number(None if peak is None else peak / 1024)} | "
                     f"{ACCESSIBLE[result.accessible] if condition.desktop.accessibility_bus else 'none'} | "
                     f"{len(result.good())}/{runs} |")
    mine = results[0]
    references = [r for r in results if r.program.name in REFERENCES and r is not mine]
    if references:
        lines += ["", f"| {mine.program.name} ÷ | typing-ready | Return → exit | peak memory |",
                  "|---|---:|---:|---:|"]
        for reference in references:
            ratios = " | ".join(ratio(mine.median(a), reference.median(a))
                                for a in ("ready_ms", "exit_ms", "peak_kib"))
            lines.append(f"| {reference.program.name} | {ratios} |")
    return "\n".join(lines)


class MachineLoad:
    """How busy the machine was while the runs went on: the load average, the
    share of all CPUs' time spent outside the idle task, and the time a
    virtual machine's host kept from it (steal)."""

    def __init__(self):
        self.load_before = os.getloadavg()
        self.cpu_before = self.cpu_times()

    @staticmethod
    def cpu_times():
        with open("/proc/stat") as stat:
            fields = [int(v) for v in stat.readline().split()[1:9]]
        idle = fields[3] + fields[4]  # idle and iowait
        return sum(fields) - idle, fields[7], sum(fields)

    def describe(self):
        busy_before, steal_before, total_before = self.cpu_before
        busy, steal, total = self.cpu_times()
        cpus = os.cpu_count()
        elapsed = max(total - total_before, 1)
        busy_cpus = cpus * (busy - busy_before) / elapsed
        stolen = 100 * (steal - steal_before) / elapsed
        before, after = self.load_before[0], os.getloadavg()[0]
        return (f"{cpus} CPUs, on average {busy_cpus:.1f} busy during the runs (this script and "
                f"the programs included), {stolen:.1f}% of CPU time stolen by a host; 1-minute "
                f"load average {before:.1f} at the start, {after:.1f} at the end")


