#!/usr/bin/env python3
"""permlist's speed and memory, measured side by side with what it is
compared to. Each result is printed as it is measured, with both figures,
their ratio (permlist's time over the other's, or the other's rate over
permlist's: below 1 permlist is faster), the goal and whether it is met;
at the end all of them come again in one table.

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
- then the table of versions: every version of the line loops that each
  build runs on this processor (PERMLIST_SIMD=avx2, ssse3, neon or none),
  at -n 13, 20, 101 and 1000 against that build's own store limit. The
  builds are the release build (GCC), the clang build (build/clang, preset
  clang) when clang is installed, and the 32-bit x86 build (build/i386)
  when it has been configured (cmake --workflow --preset i386). Goal:
  within 1.5x of the store limit, or 2x for the version without byte
  shuffles (none).
About ten minutes, and three more for each build in the table of versions.
--quick takes one pair or sample of 0.3 s for each measurement and leaves
out the whole of -n 13 and the comparisons at -n 11: about two minutes.

--versions runs the table of versions alone. --sweep measures every one of
those versions against the store limit at every count from 11 to 130 and at
every 13th count from there to 10000, with those where the numbers gain a
digit (885 counts), one line each as it is measured; then a table by
stretch of counts (median, worst, goal met) and every count's ratio. -n 11
and 12 are timed whole, in pairs with the store limit; the others are rate
samples taken in turn with the store limit. --runs and --sample apply; at
their defaults for the sweep (one sample of 0.4 s) it takes about 2.6 s per
count for each build with three versions: about 40 minutes a build.
--quick sweeps 16 counts instead (the ends of each stretch and one inside
the long ones): under a minute a build.

--build and --simd narrow the table of versions and the sweep to some
builds and versions. Every build named is built through its preset first,
so that the figures are for the current code. A version that permlist
refuses (a processor or a build that lacks it) is said and left out."""

import math
import os
import shutil
import statistics
import subprocess
import sys

from common import (Command, Goal, Results, arguments, at_least_one, build, configured, pairs, peak_kib, plural,
                    rates, say, say_table, wall)

# The builds that the table of versions and the sweep can measure: preset,
# label, and what it is.
BUILDS = [("release", "GCC", "release preset, GCC"), ("clang", "clang", "clang preset"),
          ("i386", "i386", "32-bit x86, GCC")]
VERSIONS = ["avx2", "ssse3", "neon", "none"]
VERSION_COUNTS = (13, 20, 101, 1000)
QUICK_COUNTS = [11, 12, 13, 23, 24, 34, 35, 64, 100, 101, 500, 999, 1000, 5000, 9999, 10000]
STRETCHES = [(11, 12), (13, 23), (24, 34), (35, 100), (101, 999), (1000, 9999), (10000, 10000)]

parser = arguments(__doc__, None, "pairs or rate samples of each measurement (default 5; 1 with --sweep or --quick)")
parser.add_argument("--sample", type=float, metavar="SECONDS",
                    help="seconds in each rate sample (default 2; 0.4 with --sweep, 0.3 with --quick)")
parser.add_argument("--quick", action="store_true",
                    help="one pair or sample of 0.3 s for each measurement; without the whole of -n 13 and the "
                         "comparisons at -n 11; the sweep at 16 counts")
mode = parser.add_mutually_exclusive_group()
mode.add_argument("--sweep", action="store_true", help="every version against the store limit across all counts")
mode.add_argument("--versions", action="store_true", help="the table of versions alone")
parser.add_argument("--build", action="append", choices=[b[0] for b in BUILDS],
                    help="a build for the table of versions and the sweep (repeatable; default: "
                         "release, clang if installed, i386 if configured)")
parser.add_argument("--simd", action="append", choices=VERSIONS,
                    help="a version for the table of versions and the sweep (repeatable; default: "
                         "every one that permlist accepts)")
args = parser.parse_args()
at_least_one(parser, args, "runs")
if args.sample is not None and args.sample <= 0:
    parser.error("--sample must be above 0")
few = args.quick or args.sweep
runs = args.runs if args.runs is not None else 1 if few else 5
sample = args.sample if args.sample is not None else 0.3 if args.quick else 0.4 if args.sweep else 2.0
here = os.path.dirname(os.path.abspath(__file__))
simd = list(dict.fromkeys(args.simd or VERSIONS))
# The default run measures the version that permlist picks by itself, so a
# PERMLIST_SIMD of the caller's is not passed on; the table of versions and
# the sweep set it for each run.
os.environ.pop("PERMLIST_SIMD", None)


def line_len(n):
    return 3 + sum(len(str(i)) + 1 for i in range(n)) + 1


def output_bytes(n):
    header = f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n"
    return len(header) + math.factorial(n) * line_len(n)


def goal_of(version):
    return Goal(2.0) if version == "none" else Goal(1.5)


class Build:
    """One build folder's permlist and store limit, and the versions of the
    line loops that its permlist runs on this processor."""

    def __init__(self, preset, label, what, folder):
        self.preset, self.label, self.what = preset, label, what
        self.permlist = os.path.join(folder, "permlist")
        self.storelimit = os.path.join(folder, "bench", "storelimit")
        self.versions = []

    def run(self, version, *arguments):
        return Command([self.permlist, *arguments], {"PERMLIST_SIMD": version})

    def store(self, n, *whole):
        return Command([self.storelimit, str(line_len(n)), *whole])

    def probe(self, wanted):
        """Keeps the versions that permlist accepts: PERMLIST_SIMD=v
        permlist -n 0 ends with status 0 for those, with 1 and a message
        for the others."""
        for v in wanted:
            c = self.run(v, "-n", "0")
            r = subprocess.run(c.cmd, env=c.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if r.returncode == 0:
                self.versions.append(v)
            elif r.returncode == 1:
                say(f"  {self.label}: {v} left out: {r.stderr.strip()}")
            else:
                sys.exit(f"{self.label}: PERMLIST_SIMD={v} {self.permlist} -n 0 ended with status {r.returncode}:\n"
                         + r.stderr)
        say(f"  {self.label} ({self.what}): {', '.join(self.versions) or 'no version'} "
            f"run{'s' if len(self.versions) == 1 else ''} on this processor")


def version_builds():
    """Builds and probes the builds that the table of versions and the
    sweep measure."""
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
        chosen.append(Build(preset, label, what, build(preset, ["permlist", "storelimit"])))
    say("versions of the line loops (PERMLIST_SIMD=VERSION permlist -n 0):")
    for b in chosen:
        b.probe(simd)
    return [b for b in chosen if b.versions]


def versions_table(builds, results, first_step, steps):
    for step, b in enumerate(builds, start=first_step):
        say(f"[{step}/{steps}] versions in the {b.label} build ({b.what}): {', '.join(b.versions)}; "
            f"-n {', '.join(map(str, VERSION_COUNTS))}; rates in turn with the store limit, "
            f"{plural(runs, 'sample')} of {sample:g} s each")
        for n in VERSION_COUNTS:
            commands = {"store limit": b.store(n)}
            commands.update({v: b.run(v, "-n", str(n)) for v in b.versions})
            got = rates(f"-n {n} {b.label}", commands, runs, sample)
            limit = got["store limit"]
            for v in b.versions:
                results.compare(f"-n {n} > /dev/null, {b.label}, PERMLIST_SIMD={v}: rate", "GB/s", got[v] / 1e9,
                                "store limit", limit / 1e9, limit / got[v], goal_of(v))


def sweep(builds):
    counts = QUICK_COUNTS if args.quick else sorted(set(
        list(range(11, 131)) + list(range(131, 10001, 13)) + [999, 1000, 1001, 9999, 10000]))
    keys = [(b, v) for b in builds for v in b.versions]
    per_count = sum((1 + len(b.versions)) * runs * (sample + 0.25) for b in builds)
    say(f"{len(counts)} counts, {len(keys)} versions, {plural(runs, 'sample')} of {sample:g} s: "
        f"about {per_count * len(counts) / 60:.0f} min")
    ratios = {k: {} for k in keys}
    for i, n in enumerate(counts):
        parts = []
        for b in builds:
            if n <= 12:  # a whole run is over in half a second or less
                size = str(output_bytes(n))
                figures = []
                for v in b.versions:
                    mine, limit, r = pairs(f"-n {n} {b.label} {v} whole", b.run(v, "-n", str(n)), b.store(n, size),
                                           runs, names=("permlist", "store limit"))
                    ratios[(b, v)][n] = r
                    figures.append(f"{v} {mine:.3f} s, store limit {limit:.3f} s ({r:.3f})")
                parts.append(f"{b.label}: " + ", ".join(figures))
            else:
                commands = {"store limit": b.store(n)}
                commands.update({v: b.run(v, "-n", str(n)) for v in b.versions})
                got = rates(f"-n {n} {b.label}", commands, runs, sample)
                limit = got["store limit"]
                for v in b.versions:
                    ratios[(b, v)][n] = limit / got[v]
                parts.append(f"{b.label}: store limit {limit / 1e9:.1f} GB/s, "
                             + ", ".join(f"{v} {got[v] / 1e9:.1f} ({limit / got[v]:.3f})" for v in b.versions))
        say(f"[{i + 1}/{len(counts)}] -n {n}, {line_len(n)}-byte lines: " + "; ".join(parts))

    # One row per version and stretch of counts whose lines are written the
    # same way, and one for all the counts of that version.
    say()
    rows = []
    for b, v in keys:
        measured = ratios[(b, v)]
        goal = goal_of(v)
        for low, high in STRETCHES + [(None, None)]:
            inside = sorted((r, n) for n, r in measured.items() if low is None or low <= n <= high)
            if not inside:
                continue
            worst, at = inside[-1]
            span = "all" if low is None else f"{low}-{high}"
            lengths = "" if low is None else f"{line_len(low)}-{line_len(high)}"
            rows.append((f"{b.label} {v}", span, lengths, len(inside), f"{statistics.median(r for r, _ in inside):.3f}",
                         f"{worst:.3f}", at, goal.text, "yes" if all(goal.met(r) == "yes" for r, _ in inside) else "NO"))
    say_table(["version", "counts", "line bytes", "measured", "median", "worst", "at", "goal", "met"], rows)
    whole = f"{plural(runs, 'pair')} each" if any(n <= 12 for n in counts) else ""
    say(f"(ratio: the store limit's rate over permlist's, or permlist's time over its; -n 11 and 12 timed whole, "
        f"{whole}; the others {plural(runs, 'sample')} of {sample:g} s each, in turn with the build's store limit)")
    missed = sum(1 for r in rows if r[1] == "all" and r[-1] == "NO")
    say(f"versions within their goal at every count: {len(keys) - missed} of {len(keys)}")
    say()
    say("every count measured: the ratio of each version")
    say_table(["-n", "line bytes"] + [f"{b.label} {v}" for b, v in keys],
              [[n, line_len(n)] + [f"{ratios[k][n]:.3f}" for k in keys] for n in counts])


if args.sweep:
    sweep(version_builds())
    sys.exit(0)

results = Results("permlist")
if args.versions:
    builds = version_builds()
    versions_table(builds, results, 1, len(builds))
    results.table(f"(medians of {plural(runs, 'sample')} of {sample:g} s; ratio: the store limit's rate over "
                  "permlist's, below 1 permlist is faster)")
    sys.exit(0)

folder = build("release", ["permlist", "storelimit", "naive_permlist", "nextperm_printf"])
permlist = os.path.join(folder, "permlist")
storelimit = os.path.join(folder, "bench", "storelimit")
builds = version_builds()
slow_runs = max(1, runs // 3)
rate_counts = (13, 14, 16, 20, 25, 100, 1000, 10000)
compared = (10,) if args.quick else (10, 11)
steps = ["-n 12 whole"] + [f"-n {n} rate" for n in rate_counts]
steps += [] if args.quick else ["-n 13 whole"]
steps += [f"-n {' and '.join(map(str, compared))} against other generators", "pipe", "peak memory"]
steps += [f"versions in the {b.label} build" for b in builds]
say(f"{len(steps)} steps: " + "; ".join(steps))
say(f"measured programs run on processor {max(os.sched_getaffinity(0))} when they write to /dev/null")

say(f"[1/{len(steps)}] -n 12 > /dev/null against the store limit, {plural(runs, 'pair')}")
size12 = output_bytes(12)
ta, tb, ratio = pairs("-n 12", [permlist, "-n", "12"], [storelimit, "30", str(size12)], runs,
                      names=("permlist", "store limit"))
results.compare("-n 12 > /dev/null, whole", "s", ta, "store limit", tb, ratio, Goal(1.2))

for step, n in enumerate(rate_counts, start=2):
    say(f"[{step}/{len(steps)}] -n {n} ({line_len(n)}-byte lines): rates in turn with the store limit, "
        f"{plural(runs, 'sample')} of {sample:g} s each")
    got = rates(f"-n {n}", {"permlist": [permlist, "-n", str(n)], "store limit": [storelimit, str(line_len(n))]},
                runs, sample)
    mine, limit = got["permlist"], got["store limit"]
    results.compare(f"-n {n} > /dev/null, rate", "GB/s", mine / 1e9, "store limit", limit / 1e9, limit / mine,
                    Goal(1.5))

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
results.table(f"(medians of {plural(runs, 'pair')} or {plural(runs, 'sample')} of {sample:g} s{at_11}; ratio: "
              "permlist's time over the other's, or the other's rate over permlist's: below 1, permlist is faster)")
