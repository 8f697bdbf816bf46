"""The tables printed at the end, the goals beside them, and how busy the
machine was.

For each condition: a table of every program's medians, and tamsel-askpass's
figures divided by the references' (a --baseline build, gnome-ssh-askpass,
x11-ssh-askpass).  Then all conditions in one table, a row block each, and
tamsel-askpass's figures against its goals, as ratios within the same run:
per condition, with the image plugins it had mapped; and, where "desktop"
(no fingerprint service) ran too, its typing-ready in each fingerprint
condition less that in "desktop".
"""

import os
import statistics

from peers import BASELINE

# What every ratio is taken to.
REFERENCES = (BASELINE, "gnome-ssh-askpass", "x11-ssh-askpass")
# The figures, by attribute of a sample, and their units.
FIGURES = (("ready_ms", "typing-ready (ms)", 1, 1), ("exit_ms", "Return → exit (ms)", 2, 1),
           ("peak_kib", "peak memory (MiB)", 1, 1024), ("dirty_kib", "dirty private (MiB)", 1, 1024))
# tamsel-askpass's goals: (heading, attribute, reference or None for an
# absolute figure, bound, unit)
GOALS = (
    ("typing-ready ÷ gnome-ssh-askpass", "ready_ms", "gnome-ssh-askpass", 0.60, "×"),
    ("typing-ready ÷ x11-ssh-askpass", "ready_ms", "x11-ssh-askpass", 4.0, "×"),
    ("peak memory", "peak_kib", None, 32, " MiB"),
    ("dirty private ÷ gnome-ssh-askpass", "dirty_kib", "gnome-ssh-askpass", 0.60, "×"),
    ("Return → exit", "exit_ms", None, 5.0, " ms"),
)


def ratio(mine, theirs):
    if mine is None or not theirs:
        return "–"
    return f"{mine / theirs:.2f}×"


def number(value, digits=1):
    return "–" if value is None else f"{value:.{digits}f}"


def spread(pair):
    return "–" if pair is None else f"{pair[0]:.1f}–{pair[1]:.1f}"


def figure(result, attribute):
    for name, _, digits, scale in FIGURES:
        if name == attribute:
            value = result.median(attribute)
            return number(None if value is None else value / scale, digits)
    raise KeyError(attribute)


ACCESSIBLE = {True: "connected", False: "not connected", None: "–"}


def not_run(condition):
    names = ", ".join(p.name for p in condition.not_run)
    return ["", f"Not run here (X11 only): {names}."] if names else []


def table(condition, runs):
    results = condition.results
    lines = [
        "| program | typing-ready (ms) | middle half (ms) | Return → exit (ms) | peak memory (MiB) | "
        "dirty private (MiB) | accessibility bus | good runs |",
        "|---|---:|---:|---:|---:|---:|---|---:|",
    ]
    for result in results:
        lines.append(f"| {result.program.name} | {figure(result, 'ready_ms')} | "
                     f"{spread(result.middle_half('ready_ms'))} | {figure(result, 'exit_ms')} | "
                     f"{figure(result, 'peak_kib')} | {figure(result, 'dirty_kib')} | "
                     f"{ACCESSIBLE[result.accessible] if condition.desktop.accessibility_bus else 'none'} | "
                     f"{len(result.good())}/{runs} |")
    lines += not_run(condition)
    mine = results[0]
    references = [r for r in results if r.program.name in REFERENCES and r is not mine]
    if references:
        lines += ["", f"| {mine.program.name} ÷ | typing-ready | Return → exit | peak memory | "
                  "dirty private |", "|---|---:|---:|---:|---:|"]
        for reference in references:
            ratios = " | ".join(ratio(mine.median(a), reference.median(a)) for a, *_ in FIGURES)
            lines.append(f"| {reference.program.name} | {ratios} |")
    return "\n".join(lines)


def dirty_by_mapping(condition, top=12):
    """Where the first program's dirty private pages are, in its first
    measured run, beside the references'; the largest top mappings, then
    the rest."""
    results = [condition.results[0]] + [r for r in condition.results[1:]
                                        if r.program.name in REFERENCES]
    sizes = [r.dirty_by_mapping for r in results]
    if not sizes[0]:
        return "(no figures: the first measured run failed)"
    names = sorted(sizes[0], key=sizes[0].get, reverse=True)[:top]
    lines = ["| mapping | " + " | ".join(f"{r.program.name} (KiB)" for r in results) + " |",
             "|---|" + "---:|" * len(results)]
    for name in names:
        lines.append(f"| {name} | " + " | ".join(str(s.get(name, 0)) for s in sizes) + " |")
    rest = [sum(v for k, v in s.items() if k not in names) for s in sizes]
    lines.append("| everything else | " + " | ".join(map(str, rest)) + " |")
    lines.append("| all | " + " | ".join(str(sum(s.values())) for s in sizes) + " |")
    return "\n".join(lines)


def summary(conditions):
    """Every condition's medians in one table, a row block per condition."""
    lines = ["| condition | program | " + " | ".join(h for _, h, *_ in FIGURES) + " |",
             "|---|---|" + "---:|" * len(FIGURES)]
    for condition in conditions:
        for index, result in enumerate(condition.results):
            cells = " | ".join(figure(result, a) for a, *_ in FIGURES)
            lines.append(f"| {condition.name if index == 0 else ''} | {result.program.name} | {cells} |")
    return "\n".join(lines)


def paired_spread(mine, theirs, attribute):
    """The middle half of the ratios run by run: the two programs' runs of
    one round follow each other, so a change of the machine's load in the
    course of the bench cancels out of these."""
    ratios = [getattr(a, attribute) / getattr(b, attribute)
              for a, b in zip(mine.samples, theirs.samples)
              if not a.failure and not b.failure and getattr(a, attribute) is not None
              and getattr(b, attribute)]
    if len(ratios) < 2:
        return ""
    quartiles = statistics.quantiles(ratios, n=4)
    return f" ({quartiles[0]:.2f}–{quartiles[2]:.2f})"


def goal(results, attribute, reference, bound, unit):
    mine, spread_text = results[0], ""
    if reference is None:
        value = mine.median(attribute)
        value = None if value is None else value / (1024 if attribute.endswith("kib") else 1)
    else:
        theirs = next((r for r in results if r.program.name == reference), None)
        value = ratio_of(mine.median(attribute), theirs and theirs.median(attribute))
        spread_text = paired_spread(mine, theirs, attribute) if value is not None else ""
    if value is None:
        return "–"
    shown = f"{value:.{2 if unit == '×' else 1}f}"  # judged as shown, so the two agree
    return f"{shown}{unit}{spread_text} {'met' if float(shown) <= bound else 'missed'}"


# What a fingerprint service may add to typing-ready, in ms, against none
# ("desktop"): nothing waits for a slow or hung one, and the real fprintd
# answers within the dialog's start-up.
FINGERPRINT_GOALS = {"fprint-slow": 15, "fprint-hung": 15, "bus-silent": 15,
                     "reader-running": 2, "reader-activated": 2}


def plugins_goal(condition):
    """The image plugins tamsel-askpass had mapped: no image format plugin
    ever (its icon is a PNG read as PNG, or an SVG), the SVG icon engine only
    in KDE's sessions, whose Breeze icons are SVG only."""
    plugins = condition.results[0].image_plugins
    if plugins is None:
        return "–"
    wrong = [p for p in plugins
             if p.startswith("imageformats/") or not condition.name.startswith("kde")]
    shown = ", ".join(p.split("/")[-1] for p in plugins) or "none"
    return f"{shown} {'missed' if wrong else 'met'}"


def fingerprint_goals(conditions):
    by_name = {c.name: c for c in conditions}
    none = by_name.get("desktop")
    rows = [c for c in conditions if c.name in FINGERPRINT_GOALS]
    if none is None or not rows:
        return ""
    lines = ["| condition | typing-ready | less \"desktop\" | goal |", "|---|---:|---:|---|"]
    base = none.results[0]
    for condition in rows:
        mine = condition.results[0]
        ready, reference = mine.median("ready_ms"), base.median("ready_ms")
        if ready is None or reference is None:
            lines.append(f"| {condition.name} | – | – | – |")
            continue
        extra = ready - reference
        pairs = [a.ready_ms - b.ready_ms for a, b in zip(mine.samples, base.samples)
                 if not a.failure and not b.failure]
        spread_text = ""
        if len(pairs) >= 2:
            quartiles = statistics.quantiles(pairs, n=4)
            spread_text = f" ({quartiles[0]:+.1f} to {quartiles[2]:+.1f})"
        bound = FINGERPRINT_GOALS[condition.name]
        verdict = "met" if round(extra, 1) <= bound else "missed"
        lines.append(f"| {condition.name} | {ready:.1f} ms | {extra:+.1f} ms{spread_text} | "
                     f"≤ {bound} ms {verdict} |")
    lines += ["", "In brackets: the middle half of the differences run by run (the two "
              "conditions' runs of one round follow each other)."]
    return "\n".join(lines)


def ratio_of(mine, theirs):
    return None if mine is None or not theirs else mine / theirs


def goals(conditions):
    """tamsel-askpass's figures against its goals, condition by condition: a
    ratio of medians, and in brackets the middle half of the ratios run by
    run, which shows how firm the verdict is."""
    heads = " | ".join(f"{h} (≤ {b:g}{u})" for h, _, _, b, u in GOALS)
    lines = [f"| condition | {heads} | image plugins (the icon's only) |",
             "|---|" + "---:|" * len(GOALS) + "---|"]
    for condition in conditions:
        cells = " | ".join(goal(condition.results, a, r, b, u) for _, a, r, b, u in GOALS)
        lines.append(f"| {condition.name} | {cells} | {plugins_goal(condition)} |")
    lines += ["", "In brackets: the middle half of the ratios run by run."]
    fingerprint = fingerprint_goals(conditions)
    if fingerprint:
        lines += ["", "Typing-ready with a fingerprint service, against none:", "", fingerprint]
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


