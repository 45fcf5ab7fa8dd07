#!/usr/bin/env python3
"""permlist's speed and memory, measured side by side with what it is
compared to. Each result is printed as it is measured, with both figures,
their ratio (permlist's time over the other's, or the other's rate over
permlist's: below 1 permlist is faster), the goal and whether it is met;
at the end all of them come again in one table.

The script pins itself and the programs it measures to one processor (the
quietest, or the one --cpu names) and says which, and how loaded the
machine is, at the start and at the end. Programs compared with each other
run in turn within each round, and a ratio is the median of the rounds'
ratios.

The default run, from the release build (GCC, build/release), with the
processor's own choice of line loops:
- against the store limit: a program that copies ready-made lines of the
  same length into blocks of the same size and writes them, with nothing
  to compute (bench/storelimit). -n 12 is timed whole (14.4 GB); from -n 13
  on, each program's output rate is sampled in turn; and the whole of
  -n 13 is timed once;
- against a straightforward generator (recursion, one printf per number),
  std::next_permutation with printf, and Python's itertools, at -n 10, 11;
- through a pipe, against head -c of the same byte count from /dev/zero;
- peak memory, at counts from 12 to 10000;
- then the table of versions: in each build, the automatic choice and every
  version of the line loops that the build carries (those of
  permlist/versions.def whose family matches the build's processor) and
  this processor runs (forced with PERMLIST_SIMD), at -n 13, 15, 20, 34,
  101 and 1000, in turn with that build's own store limit and its ceiling
  of aligned stores (storelimit --aligned: the same bytes a block, stored
  from registers in aligned 32-byte stores). The builds are the release
  build (GCC), the clang build (build/clang, preset clang) when clang is
  installed, and the 32-bit x86 build (build/i386) when it has been
  configured (cmake --workflow --preset i386). Goals: every version and
  the automatic choice within 1.5x of the store limit, or 2x for the
  portable version that every build carries; the automatic choice within
  1.10x of the fastest version measured beside it. The ceiling is shown
  against the fastest version, with no goal.
About ten minutes, and seven more for each build in the table of versions.
Rates are per second that the program ran on its processor, where the
kernel counts it (Linux's /proc/PID/sched), so that time the processor
gave to other programs during a sample counts for none; whole runs are
timed on the clock.
--quick takes one pair or sample of 0.3 s for each measurement and leaves
out the whole of -n 13 and the comparisons at -n 11: about two minutes.

--versions runs the table of versions alone (five rounds of 2-second
samples by default). --whole N times the whole of -n N (at most 13) for
the automatic choice and every version of each build, in turn with the
store limit writing as many bytes, three rounds by default: the same goals.

--sweep measures the automatic choice and every version against the store
limit at every count from 11 to 130 and at every 13th count from there to
10000, with those where the numbers gain a digit (885 counts), one line
each as it is measured, with the automatic choice's ratio to the fastest
version at that count (goal 1.10). -n 11 and 12 are timed whole, the others
sampled, in turn with the store limit. Every count that misses a goal is
then measured again with --recheck rounds (default 5; 0: none, the
default with --quick), and those figures stand. Then a table by stretch of counts (median, worst, goal met)
and every count's ratios. --runs and --sample apply; at their defaults for
the sweep (one sample of 0.4 s) it takes about 6 s per count for each
build with three versions: some 80 minutes a build, and more for the
rechecks. --quick sweeps 16 counts instead (the ends of each stretch and
one inside the long ones): about a minute a build.

--build and --simd narrow the table of versions, --whole and the sweep to
some builds and versions. Every build named is built through its preset
first, so that the figures are for the current code. A version that
permlist refuses (a processor that lacks it) is said and left out."""

import math
import os
import re
import shutil
import statistics
import subprocess
import sys

from common import (BUILDS, ROOT, Command, Goal, Results, arguments, at_least_one, build, configured, in_turn,
                    machine_load, median_ratio, pairs, peak_kib, pin, plural, say, say_table, wall)

VERSION_COUNTS = (13, 15, 20, 34, 101, 1000)
QUICK_COUNTS = [11, 12, 13, 23, 24, 34, 35, 64, 100, 101, 500, 999, 1000, 5000, 9999, 10000]
STRETCHES = [(11, 12), (13, 23), (24, 34), (35, 100), (101, 999), (1000, 9999), (10000, 10000)]
# The automatic choice against the fastest version beside it.
AUTO_GOAL = Goal(1.10)
# The largest count that --whole times: -n 14 writes 3 TB.
WHOLE_MAX = 13


def version_entries():
    """The entries of permlist/versions.def, the one list of the line loop's
    versions, best first: (name, object, family) for each."""
    with open(os.path.join(ROOT, "permlist", "versions.def")) as f:
        entries = re.findall(r'^LINE_VERSION\((\w+), (\w+), (\w+)\)', f.read(), re.M)
    if not entries:
        sys.exit("no LINE_VERSION entry in permlist/versions.def")
    return entries


ENTRIES = version_entries()
# Every version name that PERMLIST_SIMD takes, in the list's order.
NAMES = list(dict.fromkeys(name for name, _, _ in ENTRIES))
# The version that every build carries (family any) is the portable one,
# held to the looser goal.
PORTABLE = {name for name, _, family in ENTRIES if family == "any"}

# The families of versions.def that each kind of processor's builds carry.
CARRIED = {"64-bit x86": ("x86", "any"), "32-bit x86": ("x86", "i386", "any"), "64-bit ARM": ("arm64", "any")}


def processor_of(program):
    """The kind of processor that a built program is for, from the machine
    field of its ELF header, read in the header's byte order (EM_X86_64 62,
    EM_386 3, EM_AARCH64 183); anything else is "other"."""
    with open(program, "rb") as f:
        head = f.read(20)
    if len(head) < 20 or head[:4] != b"\x7fELF":
        return "other"
    machine = int.from_bytes(head[18:20], "little" if head[5] == 1 else "big")
    return {62: "64-bit x86", 3: "32-bit x86", 183: "64-bit ARM"}.get(machine, "other")


def widest_storelimit(folder):
    """The build's store limit of the widest moves that its versions make
    (permlist_versions.txt: a version's name and width a line)."""
    with open(os.path.join(folder, "permlist_versions.txt")) as f:
        width = max(int(line.split()[1]) for line in f if line.strip())
    return os.path.join(folder, "bench", f"storelimit_{width}")


def carried(processor):
    """The versions that a build for that processor carries, by name: the
    distinct names, in the list's order, of the entries of its families."""
    families = CARRIED.get(processor, ("any",))
    return list(dict.fromkeys(name for name, _, family in ENTRIES if family in families))


parser = arguments(__doc__, None, "rounds of each measurement (default 5; 3 with --whole; 1 with --sweep or --quick)",
                   "one pair or sample of 0.3 s for each measurement; without the whole of -n 13 and the "
                   "comparisons at -n 11; the sweep at 16 counts",
                   "a build for the table of versions, --whole and the sweep (repeatable; default: "
                   "release, clang if installed, i386 if configured)")
parser.add_argument("--sample", type=float, metavar="SECONDS",
                    help="seconds in each rate sample (default 2; 0.4 with --sweep, 0.3 with --quick)")
mode = parser.add_mutually_exclusive_group()
mode.add_argument("--sweep", action="store_true",
                  help="the automatic choice and every version against the store limit across all counts")
mode.add_argument("--versions", action="store_true", help="the table of versions alone")
mode.add_argument("--whole", type=int, metavar="N",
                  help=f"the whole of -n N (1 to {WHOLE_MAX}) for the automatic choice and every version, in turn "
                       "with the store limit")
parser.add_argument("--simd", action="append", choices=NAMES,
                    help="a version for the table of versions, --whole and the sweep (repeatable; default: every "
                         "one that the build carries and permlist accepts); the automatic choice is always measured")
parser.add_argument("--recheck", type=int, metavar="ROUNDS",
                    help="with --sweep: rounds for measuring again every count that misses a goal (default 5; "
                         "0, the default with --quick: none)")
args = parser.parse_args()
at_least_one(parser, args, "runs")
if args.sample is not None and args.sample <= 0:
    parser.error("--sample must be above 0")
if args.whole is not None and not 1 <= args.whole <= WHOLE_MAX:
    parser.error(f"--whole must be from 1 to {WHOLE_MAX}")
if args.recheck is not None and not args.sweep:
    parser.error("--recheck goes with --sweep")
if args.recheck is not None and args.recheck < 0:
    parser.error("--recheck must be 0 or more")
few = args.quick or args.sweep
runs = args.runs if args.runs is not None else 1 if few else 3 if args.whole is not None else 5
sample = args.sample if args.sample is not None else 0.3 if args.quick else 0.4 if args.sweep else 2.0
recheck = args.recheck if args.recheck is not None else 0 if args.quick else 5
here = os.path.dirname(os.path.abspath(__file__))
simd = list(dict.fromkeys(args.simd or NAMES))
# The default run measures the version that permlist picks by itself, so a
# PERMLIST_SIMD of the caller's is not passed on; the table of versions and
# the sweep set it for each run.
os.environ.pop("PERMLIST_SIMD", None)
pin(parser, args)

# The automatic choice, under the name the tables give it.
AUTO = "automatic"


def line_len(n):
    return 3 + sum(len(str(i)) + 1 for i in range(n)) + 1


def output_bytes(n):
    header = f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n"
    return len(header) + math.factorial(n) * line_len(n)


class Build:
    """One build folder's permlist and store limit, the kind of processor
    it is for, and the versions of the line loops that it carries and that
    its permlist runs on this processor."""

    def __init__(self, preset, label, what, folder):
        self.preset, self.label, self.what = preset, label, what
        self.permlist = os.path.join(folder, "permlist")
        self.storelimit = widest_storelimit(folder)
        self.processor = processor_of(self.permlist)
        self.versions = []

    def run(self, version, *arguments):
        """permlist with PERMLIST_SIMD set to the version, or unset for the
        automatic choice."""
        return Command([self.permlist, *arguments], {"PERMLIST_SIMD": None if version == AUTO else version})

    def store(self, n, *whole):
        return Command([self.storelimit, str(line_len(n)), *whole])

    def ceiling(self, n):
        return Command([self.storelimit, "--aligned", str(line_len(n))])

    def goal(self, version):
        """Within 1.5x of the store limit, or 2x for the portable version;
        the automatic choice is held to the goal of the best version this
        processor runs."""
        if version == AUTO:
            return min((self.goal(v) for v in self.versions), key=lambda g: g.limit)
        return Goal(2.0) if version in PORTABLE else Goal(1.5)

    def probe(self, wanted):
        """Keeps the versions that the build carries and permlist accepts:
        PERMLIST_SIMD=v permlist -n 0 ends with status 0 for those, with 1
        and a message for the others."""
        has = carried(self.processor)
        for v in wanted:
            if v not in has:
                say(f"  {self.label}: {v} left out: not among the versions that a {self.processor} build carries")
                continue
            c = self.run(v, "-n", "0")
            r = subprocess.run(c.cmd, env=c.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if r.returncode == 0:
                self.versions.append(v)
            elif r.returncode == 1:
                say(f"  {self.label}: {v} left out: {r.stderr.strip()}")
            else:
                sys.exit(f"{self.label}: PERMLIST_SIMD={v} {self.permlist} -n 0 ended with status {r.returncode}:\n"
                         + r.stderr)
        say(f"  {self.label} ({self.what}, {self.processor}: carries {', '.join(has)}): "
            f"{', '.join(self.versions) or 'no version'} run{'s' if len(self.versions) == 1 else ''} on this "
            "processor")

    def subjects(self, n, *arguments):
        """The automatic choice and each version, by name, at -n n."""
        return {v: self.run(v, "-n", str(n), *arguments) for v in [AUTO] + self.versions}


def version_builds(required=True):
    """Builds and probes the builds that the table of versions, --whole and
    the sweep measure; where none runs any version asked for, the script
    ends, unless the versions are not `required` (the default run measures
    other things too)."""
    chosen = []
    for preset, label, what in BUILDS:
        if args.build:
            if preset not in args.build:
                continue
        elif preset == "clang" and not shutil.which("clang++"):
            say("clang++ is not installed, so the clang build is left out")
            continue
        elif preset == "i386" and not configured(preset):
            say("build/i386 is not configured (cmake --workflow --preset i386), so the 32-bit build is left out")
            continue
        chosen.append(Build(preset, label, what, build(preset, ["permlist", "storelimits"])))
    say("versions of the line loops (permlist/versions.def; PERMLIST_SIMD=VERSION permlist -n 0):")
    for b in chosen:
        b.probe(simd)
    kept = [b for b in chosen if b.versions]
    if not kept and required:
        sys.exit("no build runs any of the versions asked for, so there is nothing to measure")
    return kept


def fastest(b, ratio):
    """The version with the lowest ratio to the store limit."""
    return min(b.versions, key=lambda v: ratio[v])


def versions_table(builds, results, first_step, steps):
    for step, b in enumerate(builds, start=first_step):
        say(f"[{step}/{steps}] versions in the {b.label} build ({b.what}): {AUTO}, {', '.join(b.versions)}; "
            f"-n {', '.join(map(str, VERSION_COUNTS))}; rates in turn with the store limit and the ceiling of "
            f"aligned stores, {plural(runs, 'round')} of {sample:g}-second samples")
        for n in VERSION_COUNTS:
            commands = {"store limit": b.store(n), "ceiling": b.ceiling(n)}
            commands.update(b.subjects(n))
            got = in_turn(f"-n {n} {b.label}", commands, runs, sample)
            limit = got["store limit"]
            ratio = {v: median_ratio(limit, got[v]) for v in [AUTO] + b.versions}
            for v in [AUTO] + b.versions:
                what = AUTO if v == AUTO else f"PERMLIST_SIMD={v}"
                results.compare(f"-n {n} > /dev/null, {b.label}, {what}: rate", "GB/s",
                                statistics.median(got[v]) / 1e9, "store limit", statistics.median(limit) / 1e9,
                                ratio[v], b.goal(v))
            best = fastest(b, ratio)
            results.compare(f"-n {n} > /dev/null, {b.label}, {AUTO} against the fastest version", "GB/s",
                            statistics.median(got[AUTO]) / 1e9, best, statistics.median(got[best]) / 1e9,
                            median_ratio(got[best], got[AUTO]), AUTO_GOAL)
            results.compare(f"-n {n} > /dev/null, {b.label}, the fastest version ({best}): rate", "GB/s",
                            statistics.median(got[best]) / 1e9, "aligned ceiling",
                            statistics.median(got["ceiling"]) / 1e9, median_ratio(got["ceiling"], got[best]), None)


def whole_table(builds, results, n):
    """The whole of -n n for the automatic choice and every version, in
    turn with the store limit writing as many bytes."""
    size = output_bytes(n)
    for step, b in enumerate(builds, start=1):
        say(f"[{step}/{len(builds)}] the whole of -n {n} > /dev/null ({size / 1e9:.3g} GB) in the {b.label} build "
            f"({b.what}): {AUTO}, {', '.join(b.versions)} and the store limit in turn, {plural(runs, 'round')}")
        commands = {"store limit": b.store(n, str(size))}
        commands.update(b.subjects(n))
        got = in_turn(f"-n {n} {b.label} whole", commands, runs)
        limit = got["store limit"]
        ratio = {v: median_ratio(got[v], limit) for v in [AUTO] + b.versions}
        for v in [AUTO] + b.versions:
            what = AUTO if v == AUTO else f"PERMLIST_SIMD={v}"
            results.compare(f"-n {n} > /dev/null, whole, {b.label}, {what}", "s", statistics.median(got[v]),
                            "store limit", statistics.median(limit), ratio[v], b.goal(v))
        best = fastest(b, ratio)
        results.compare(f"-n {n} > /dev/null, whole, {b.label}, {AUTO} against the fastest version", "s",
                        statistics.median(got[AUTO]), best, statistics.median(got[best]),
                        median_ratio(got[AUTO], got[best]), AUTO_GOAL)


def measure_count(builds, n, rounds):
    """One count of the sweep in every build: the automatic choice and each
    version in turn with the store limit, timed whole up to -n 12 and
    sampled from there. Returns, for each build, the ratio of each to the
    store limit, the fastest version and the automatic choice's ratio to
    it, and the line that says them."""
    figures, parts = {}, []
    for b in builds:
        if n <= 12:  # a whole run is over in a second or less
            commands = {"store limit": b.store(n, str(output_bytes(n)))}
            commands.update(b.subjects(n))
            got = in_turn(f"-n {n} {b.label} whole", commands, rounds, warmup=1)
            ratio = {v: median_ratio(got[v], got["store limit"]) for v in [AUTO] + b.versions}
            best = fastest(b, ratio)
            auto = median_ratio(got[AUTO], got[best])
            shown = [f"store limit {statistics.median(got['store limit']):.3f} s"]
            shown += [f"{v} {statistics.median(got[v]):.3f} s ({ratio[v]:.3f})" for v in [AUTO] + b.versions]
        else:
            commands = {"store limit": b.store(n)}
            commands.update(b.subjects(n))
            got = in_turn(f"-n {n} {b.label}", commands, rounds, sample)
            ratio = {v: median_ratio(got["store limit"], got[v]) for v in [AUTO] + b.versions}
            best = fastest(b, ratio)
            auto = median_ratio(got[best], got[AUTO])
            shown = [f"store limit {statistics.median(got['store limit']) / 1e9:.1f} GB/s"]
            shown += [f"{v} {statistics.median(got[v]) / 1e9:.1f} ({ratio[v]:.3f})" for v in [AUTO] + b.versions]
        figures[b] = (ratio, best, auto)
        parts.append(f"{b.label}: " + ", ".join(shown) + f"; {AUTO} / fastest ({best}) {auto:.3f}")
    return figures, "; ".join(parts)


def misses(b, figure):
    ratio, _, auto = figure
    return AUTO_GOAL.met(auto) == "NO" or any(b.goal(v).met(r) == "NO" for v, r in ratio.items())


def sweep(builds):
    counts = QUICK_COUNTS if args.quick else sorted(set(
        list(range(11, 131)) + list(range(131, 10001, 13)) + [999, 1000, 1001, 9999, 10000]))
    # Each sample costs some 0.75 s besides its own length: the program's
    # start, the time it is given to settle, and its end.
    per_count = sum((2 + len(b.versions)) * runs * (sample + 0.75) for b in builds)
    say(f"{len(counts)} counts; in each build the store limit, {AUTO} and "
        + "; ".join(f"{b.label}: {', '.join(b.versions)}" for b in builds)
        + f"; {plural(runs, 'round')} of {sample:g} s: about {per_count * len(counts) / 60:.0f} min, and more for "
        f"the counts measured again")
    found = {}
    for i, n in enumerate(counts):
        found[n], line = measure_count(builds, n, runs)
        say(f"[{i + 1}/{len(counts)}] -n {n}, {line_len(n)}-byte lines: {line}")
    again = [n for n in counts if any(misses(b, found[n][b]) for b in builds)] if recheck > 0 else []
    if again:
        say(f"{plural(len(again), 'count')} missed a goal and are measured again, {plural(recheck, 'round')} "
            f"each: {', '.join(map(str, again))}")
    for i, n in enumerate(again):
        found[n], line = measure_count(builds, n, recheck)
        say(f"[again {i + 1}/{len(again)}] -n {n}, {line_len(n)}-byte lines: {line}")

    # One row per version (and the automatic choice against the fastest)
    # and stretch of counts whose lines are written the same way, and one
    # for all the counts.
    say()
    keys = [(b, v) for b in builds for v in [AUTO] + b.versions + ["/ fastest"]]

    def figure(b, v, n):
        ratio, _, auto = found[n][b]
        return auto if v == "/ fastest" else ratio[v]

    def goal(b, v):
        return AUTO_GOAL if v == "/ fastest" else b.goal(v)

    def name(b, v):
        return f"{b.label} {AUTO} / fastest" if v == "/ fastest" else f"{b.label} {v}"

    rows = []
    for b, v in keys:
        for low, high in STRETCHES + [(None, None)]:
            inside = sorted((figure(b, v, n), n) for n in counts if low is None or low <= n <= high)
            if not inside:
                continue
            worst, at = inside[-1]
            span = "all" if low is None else f"{low}-{high}"
            lengths = "" if low is None else f"{line_len(low)}-{line_len(high)}"
            met = "yes" if all(goal(b, v).met(r) == "yes" for r, _ in inside) else "NO"
            rows.append((name(b, v), span, lengths, len(inside), f"{statistics.median(r for r, _ in inside):.3f}",
                         f"{worst:.3f}", at, goal(b, v).text, met))
    say_table(["version", "counts", "line bytes", "measured", "median", "worst", "at", "goal", "met"], rows)
    whole = f", {plural(runs, 'round')} each after a warm-up" if any(n <= 12 for n in counts) else ""
    say(f"(ratio: the store limit's rate over permlist's, or permlist's time over its; {AUTO} / fastest: the "
        f"fastest version's rate over the automatic choice's, or the other way round for times; -n 11 and 12 timed "
        f"whole{whole}; the others {plural(runs, 'round')} of {sample:g}-second samples, in turn with the build's "
        f"store limit; " + (f"{plural(len(again), 'count')} that missed a goal measured again with "
                            f"{plural(recheck, 'round')})" if recheck > 0 else "none measured again)"))
    missed = sum(1 for r in rows if r[1] == "all" and r[-1] == "NO")
    say(f"goals met at every count: {len(keys) - missed} of {len(keys)}")
    say()
    say("every count measured: the ratio of each version, and of the automatic choice to the fastest version")
    headers = ["-n", "line bytes"]
    for b in builds:
        headers += [name(b, v) for v in [AUTO] + b.versions + ["/ fastest"]] + [f"{b.label} fastest"]
    lines = []
    for n in counts:
        row = [n, line_len(n)]
        for b in builds:
            row += [f"{figure(b, v, n):.3f}" for v in [AUTO] + b.versions + ["/ fastest"]] + [found[n][b][1]]
        lines.append(row)
    say_table(headers, lines)
    say(f"at the end: {machine_load()}")


if args.sweep:
    sweep(version_builds())
    sys.exit(0)

results = Results("permlist")
if args.versions:
    builds = version_builds()
    versions_table(builds, results, 1, len(builds))
    results.table(f"(medians of {plural(runs, 'round')} of {sample:g}-second samples, all of a build's programs "
                  "in turn within each round; ratio: the median of the rounds' ratios, the other's rate over "
                  "permlist's: below 1 permlist is faster)")
    sys.exit(0)

if args.whole is not None:
    builds = version_builds()
    whole_table(builds, results, args.whole)
    results.table(f"(medians of {plural(runs, 'round')}, all of a build's programs in turn within each round; "
                  "ratio: the median of the rounds' ratios, permlist's time over the other's: below 1 permlist is "
                  "faster)")
    sys.exit(0)

folder = build("release", ["permlist", "storelimits", "naive_permlist", "nextperm_printf"])
permlist = os.path.join(folder, "permlist")
storelimit = widest_storelimit(folder)
builds = version_builds(required=False)
slow_runs = max(1, runs // 3)
rate_counts = (13, 14, 16, 20, 25, 100, 1000, 10000)
compared = (10,) if args.quick else (10, 11)
steps = ["-n 12 whole"] + [f"-n {n} rate" for n in rate_counts]
steps += [] if args.quick else ["-n 13 whole"]
steps += [f"-n {' and '.join(map(str, compared))} against other generators", "pipe", "peak memory"]
steps += [f"versions in the {b.label} build" for b in builds]
say(f"{len(steps)} steps: " + "; ".join(steps))

say(f"[1/{len(steps)}] -n 12 > /dev/null against the store limit, {plural(runs, 'pair')}")
size12 = output_bytes(12)
ta, tb, ratio = pairs("-n 12", [permlist, "-n", "12"], [storelimit, "30", str(size12)], runs,
                      names=("permlist", "store limit"))
results.compare("-n 12 > /dev/null, whole", "s", ta, "store limit", tb, ratio, Goal(1.2))

for step, n in enumerate(rate_counts, start=2):
    say(f"[{step}/{len(steps)}] -n {n} ({line_len(n)}-byte lines): rates in turn with the store limit, "
        f"{plural(runs, 'round')} of {sample:g}-second samples")
    got = in_turn(f"-n {n}", {"permlist": Command([permlist, "-n", str(n)]),
                              "store limit": Command([storelimit, str(line_len(n))])}, runs, sample)
    mine, limit = got["permlist"], got["store limit"]
    results.compare(f"-n {n} > /dev/null, rate", "GB/s", statistics.median(mine) / 1e9, "store limit",
                    statistics.median(limit) / 1e9, median_ratio(limit, mine), Goal(1.5))

step = len(rate_counts) + 1
if not args.quick:
    step += 1
    say(f"[{step}/{len(steps)}] the whole of -n 13 > /dev/null ({output_bytes(13) / 1e9:.0f} GB), once each")
    t13 = wall([permlist, "-n", "13"])
    say(f"  permlist: {t13:.1f} s")
    s13 = wall([storelimit, "33", str(output_bytes(13))])
    say(f"  store limit: {s13:.1f} s")
    results.compare("-n 13 > /dev/null, whole", "s", t13, "store limit", s13, t13 / s13, Goal(1.5))

step += 1
counts = {10: runs, 11: slow_runs}
say(f"[{step}/{len(steps)}] -n {' and -n '.join(map(str, compared))} against other generators ("
    + " and ".join(plural(counts[n], 'pair') for n in compared) + ")")
others = [
    ("straightforward", [os.path.join(folder, "bench", "naive_permlist"), "-n"]),
    ("next_permutation+printf", [os.path.join(folder, "bench", "nextperm_printf"), "-n"]),
    ("Python itertools", [sys.executable, os.path.join(here, "itertools_permlist.py")]),
]
for n in compared:
    for name, cmd in others:
        ta, tb, ratio = pairs(f"-n {n} {name}", [permlist, "-n", str(n)], cmd + [str(n)], counts[n], warmup=0,
                              names=("permlist", name))
        goal = Goal(0.004, "<= 0.004 (250x)") if name == "straightforward" else None
        results.compare(f"-n {n}, whole", "s", ta, name, tb, ratio, goal)

step += 1
say(f"[{step}/{len(steps)}] -n 12 through a pipe to cat, against head -c of as many bytes, {plural(runs, 'pair')}")
ta, tb, ratio = pairs("pipe", f"{permlist} -n 12 | cat > /dev/null", f"head -c {size12} /dev/zero | cat > /dev/null",
                      runs, names=("permlist", "head -c"))
results.compare("-n 12 | cat > /dev/null, whole", "s", ta, "head -c", tb, ratio, Goal(1.0))

step += 1
say(f"[{step}/{len(steps)}] peak memory, each run for a second")
for n in (12, 13, 20, 100, 1000, 10000):
    kib = peak_kib(f"timeout 1 {permlist} -n {n} > /dev/null")
    results.figure(f"-n {n}, peak memory", "MB", kib / 1024, Goal(16, "<= 16 MB"))

versions_table(builds, results, step + 1, len(steps))

at_11 = "" if args.quick else f", {plural(slow_runs, 'pair')} at -n 11"
results.table(f"(medians of {plural(runs, 'pair')} or {plural(runs, 'round')} of {sample:g}-second samples{at_11}; "
              "ratio: the median of the rounds' ratios, permlist's time over the other's, or the other's rate over "
              "permlist's: below 1, permlist is faster)")
