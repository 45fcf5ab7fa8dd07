#!/usr/bin/env python3
"""permlist's goals of speed and memory, each measured against what it is
compared to. Each result is printed as it is measured, with both figures,
their ratio (permlist's time over the other's, or the other's rate over
permlist's: below 1 permlist is faster), the goal and whether it is met.
The closing tables also go to a results file in bench/results/ (named
below; NAME-quick.md with --quick), over the last run of the same mode.

The programs measured are first built by target in each build folder,
build/PRESET. Then the script pins itself, and the programs it starts, to
one processor, the quietest or the one --cpu names. Programs compared run
in turn within each round, each round starting one program further on, and
a ratio is the median of the rounds' ratios. Rates are sampled on /dev/null
and are per second that the program ran on its processor (Linux's
/proc/PID/sched). Whole runs are timed on the clock, and each is checked
against the bytes the script counts that it must write.

A build's versions of the line loop, and the width of each one's moves, are
those its permlist_versions.txt lists; a version that permlist refuses here
(PERMLIST_SIMD=VERSION permlist -n 0 fails) is said and left out. The
automatic choice is the first that it accepts. Each version is measured
against the store limit of its own width, the build's bench/storelimit_W.

The default run (permlist.md), in the release build: permlist against the
straightforward generator (bench/naive_permlist: recursion, one printf per
number) at -n 10 and 11, five rounds after a warm-up, goal at most 0.004 of
its time (250 times faster); and peak memory at -n 12, 13, 20, 100, 1000
and 10000, each run for a second, goal at most 16 MB. About 3 minutes.

--versions (permlist-versions.md): in each build, at -n 13, 15, 20, 34, 101
and 1000, the automatic choice, every version and the store limit of each
width, in turn, five rounds of 2-second samples. Goals: every version that
shuffles within 1.1 of its own store limit, the portable one (none) within
1.3, and the automatic choice within 1.25 of the fastest version. About 7
minutes a build.

--baseline DIR (permlist-baseline.md): new against old. DIR is the top of
another source tree whose build folders are built already (DIR/build/release
and so on); nothing is built there. In each build, at 18 counts, the
automatic choice and every version, old and new, in turn, five rounds of
0.5-second samples; -n 11 and 12 timed whole after a warm-up round. Goal:
the old rate over the new, or the new time over the old, at most 1.05. A
version that the old program refuses is left out, and a build that the old
tree has not built, saying so. About 8 minutes a build.

--pipes (permlist-pipes.md): permlist -n 11, 12 and 13 (up to --largest)
timed whole through | cat > /dev/null and | wc -c, in the release and clang
builds by default, in turn with the writer of the same bytes in the shape
that the sweep of shapes found fastest (bench/results/permlist-sinks.md):
the release build's widest store limit writing blocks of 8 KiB whole into
a pipe widened to 1 MiB, and, for a build whose permlist does not widen its
pipe, the same into a pipe left as it comes. Five rounds; the reader of a
pipe runs on a processor of its own (--reader-cpu, or the quietest other).
Goal: permlist within 1.15 of the writer of its own kind. -n 13, 205 GB a
run, takes most of the time, about 35 minutes; --largest 12 takes about 3.

--quick: one round, samples of 0.3 s; the default run at -n 10 alone, and
--pipes at -n 11 alone. --simd (repeatable) narrows --versions and
--baseline to some versions; the automatic choice is always measured."""

import fcntl
import math
import os
import shutil
import statistics
import subprocess
import sys

from common import (BUILDS, Command, Goal, Results, arguments, build, closing_table, compiler_of, configured, in_turn,
                    median_ratio, peak_kib, pin, plural, rounds, say, tree_state, write_results)

VERSION_COUNTS = (13, 15, 20, 34, 101, 1000)
# The counts of the table of versions and of the quick sweep
# (bench/results/permlist-sweep-quick.md), as the committed baseline has
# them.
BASELINE_COUNTS = (11, 12, 13, 15, 20, 23, 24, 34, 35, 64, 100, 101, 500, 999, 1000, 5000, 9999, 10000)
# The portable version, with no byte shuffles, as permlist(1) names it: it
# is held to a looser goal than the versions that shuffle.
PORTABLE = "none"
VERSION_GOAL = Goal(1.1)
PORTABLE_GOAL = Goal(1.3)
AUTO_GOAL = Goal(1.25)
BASELINE_GOAL = Goal(1.05)
GENERATOR_GOAL = Goal(0.004, "<= 0.004 (250x)")
MEMORY_GOAL = Goal(16, "<= 16 MB")
PIPE_GOAL = Goal(1.15)
PIPE_COUNTS = (11, 12, 13)
MEMORY_COUNTS = (12, 13, 20, 100, 1000, 10000)

parser = arguments(__doc__, "rounds of each measurement (default 5)",
                   "one round of each, samples of 0.3 s; the default run at -n 10 alone, --pipes at -n 11 alone",
                   "a build to measure (repeatable; default: release for the default run; release and clang for "
                   "--pipes; else release, clang if clang++ is installed, i386 and i386-clang if configured)")
parser.add_argument("--sample", type=float, metavar="SECONDS",
                    help="seconds in each rate sample (default 2; 0.5 with --baseline, 0.3 with --quick)")
mode = parser.add_mutually_exclusive_group()
mode.add_argument("--versions", action="store_true", help="each version against the store limit of its width")
mode.add_argument("--baseline", metavar="DIR", help="the program against the one of the source tree DIR, whose "
                                                    "build folders are built")
mode.add_argument("--pipes", action="store_true", help="permlist through pipes against the writer of the same bytes")
parser.add_argument("--simd", action="append", metavar="VERSION",
                    help="a version for --versions and --baseline (repeatable; default: every one that the build "
                         "carries and permlist accepts); the automatic choice is always measured")
parser.add_argument("--reader-cpu", type=int, metavar="N",
                    help="with --pipes: the processor of the pipes' readers (default: the quietest but --cpu's)")
parser.add_argument("--largest", type=int, choices=PIPE_COUNTS, metavar="N",
                    help="with --pipes: the largest count timed (11, 12 or 13; default 13, 11 with --quick)")
args = parser.parse_args()
runs = rounds(parser, args, 5)
if args.sample is not None and args.sample <= 0:
    parser.error("--sample must be above 0")
if args.baseline is not None and not os.path.isdir(os.path.join(args.baseline, "build")):
    parser.error(f"--baseline {args.baseline}: no build folder there")
if (args.reader_cpu is not None or args.largest is not None) and not args.pipes:
    parser.error("--reader-cpu and --largest go with --pipes")
if args.simd and not (args.versions or args.baseline):
    parser.error("--simd goes with --versions or --baseline")
default_run = not (args.versions or args.baseline or args.pipes)
sample = args.sample if args.sample is not None else 0.3 if args.quick else 0.5 if args.baseline else 2.0
# The automatic choice is measured with no PERMLIST_SIMD of the caller's.
os.environ.pop("PERMLIST_SIMD", None)
AUTO = "automatic"


def line_len(n):
    return 3 + sum(len(str(i)) + 1 for i in range(n)) + 1


def output_bytes(n):
    """The bytes of permlist -n n, from the format of its header and lines:
    the count that every whole run is checked against."""
    header = f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n"
    return len(header) + math.factorial(n) * line_len(n)


class Build:
    """One build folder's permlist and store limits: the versions of the
    line loop that it carries, in the list's order, with the width of each
    one's moves; those of them that its permlist runs on this processor;
    those measured; and the automatic choice."""

    def __init__(self, preset, label, what, folder):
        self.preset, self.label, self.what, self.folder = preset, label, what, folder
        self.permlist = os.path.join(folder, "permlist")
        self.width = {}
        with open(os.path.join(folder, "permlist_versions.txt")) as f:
            for line in f:
                if line.strip():
                    name, width = line.split()
                    self.width[name] = int(width)
        self.runs_here = [v for v in self.width if accepts(self.permlist, v, label)]
        if not self.runs_here:
            sys.exit(f"{label}: permlist refuses every version it carries")
        self.auto = self.runs_here[0]
        wanted = list(dict.fromkeys(args.simd)) if args.simd else self.runs_here
        for v in wanted:
            if v not in self.width:
                say(f"  {label}: {v} left out: not among the versions this build carries")
        self.versions = [v for v in self.runs_here if v in wanted]
        say(f"  {label} ({what}; carries {', '.join(f'{v} ({w} bytes)' for v, w in self.width.items())}): "
            f"{', '.join(self.runs_here)} run here; the automatic choice is {self.auto}")

    def storelimit(self, width, *arguments, reader=None, expect=None):
        program = os.path.join(self.folder, "bench", f"storelimit_{width}")
        if not os.access(program, os.X_OK):
            sys.exit(f"build/{self.preset} has no bench/storelimit_{width}: bench/CMakeLists.txt gives no flags for "
                     f"{width}-byte moves on this processor")
        return Command([program, *arguments], reader=reader, expect=expect)

    def run(self, version, n, reader=None, expect=None, program=None):
        """permlist -n n with PERMLIST_SIMD set to the version, or unset for
        the automatic choice."""
        return Command([program or self.permlist, "-n", str(n)], {"PERMLIST_SIMD": None if version == AUTO else
                                                                  version}, reader=reader, expect=expect)

    def goal(self, version):
        return PORTABLE_GOAL if version == PORTABLE else VERSION_GOAL

    def widths(self):
        """The widths of the measured versions' moves and of the automatic
        choice's, narrowest first."""
        return sorted({self.width[v] for v in self.versions + [self.auto]})

    def detail(self):
        return (f"Build {self.label}: build/{self.preset}, {compiler_of(self.folder)}; versions run here: "
                f"{', '.join(self.runs_here)} (automatic: {self.auto})")


def accepts(permlist, version, label):
    """Whether permlist runs the version here; says why where it does not."""
    r = subprocess.run([permlist, "-n", "0"], env=dict(os.environ, PERMLIST_SIMD=version), stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode == 0:
        return True
    if r.returncode == 1:
        say(f"  {label}: {version} left out: {r.stderr.strip()}")
        return False
    sys.exit(f"{label}: PERMLIST_SIMD={version} {permlist} -n 0 ended with status {r.returncode}:\n{r.stderr}")


def chosen_builds():
    """The builds to measure: those of --build, or else the mode's."""
    if args.build:
        return [b for b in BUILDS if b[0] in args.build]
    if default_run:
        return BUILDS[:1]
    chosen = []
    for preset, label, what in BUILDS[:2] if args.pipes else BUILDS:
        if preset in ("clang", "i386-clang") and not shutil.which("clang++"):
            say(f"clang++ is not installed, so the {label} build is left out")
        elif preset in ("i386", "i386-clang") and not configured(preset):
            say(f"build/{preset} is not configured (cmake --workflow --preset {preset}), so the {label} build is "
                "left out")
        else:
            chosen.append((preset, label, what))
    return chosen


def slower(got, a, b, timed):
    """How much slower a is than b: the median of the rounds' ratios, a's
    time over b's, or b's rate over a's."""
    return median_ratio(got[a], got[b]) if timed else median_ratio(got[b], got[a])


def limit_name(width):
    return f"store limit {width}"


def generators(b, results):
    """The default run: permlist against the straightforward generator, then
    peak memory."""
    naive = os.path.join(b.folder, "bench", "naive_permlist")
    for n in (10,) if args.quick else (10, 11):
        nbytes = output_bytes(n)
        say(f"-n {n} ({nbytes / 1e9:.3g} GB): permlist and the straightforward generator in turn, "
            f"{plural(runs, 'round')}")
        got = in_turn(f"-n {n}", {"permlist": b.run(AUTO, n, expect=nbytes),
                                  "straightforward": Command([naive, "-n", str(n)], expect=nbytes)}, runs, warmup=1)
        mine, other = got["permlist"], got["straightforward"]
        results.compare(f"-n {n} > /dev/null, whole", "s", statistics.median(mine), "straightforward",
                        statistics.median(other), median_ratio(mine, other), GENERATOR_GOAL)
    say("peak memory, each run for a second at most")
    for n in MEMORY_COUNTS:
        results.figure(f"-n {n}, peak memory", "MB", peak_kib(b.run(AUTO, n)) / 1024, MEMORY_GOAL)


def versions_table(builds, results):
    """Each build's versions and automatic choice in turn with the store
    limits, at each count of the table; then its closing tables."""
    figures, ratios = [], []
    for step, b in enumerate(builds, start=1):
        say(f"[{step}/{len(builds)}] versions in the {b.label} build ({b.what}): {AUTO}, {', '.join(b.versions)} and "
            f"the store limits ({', '.join(f'{w} bytes' for w in b.widths())}), {plural(runs, 'round')} of "
            f"{sample:g}-second samples")
        found = {}
        for n in VERSION_COUNTS:
            commands = {limit_name(w): b.storelimit(w, str(line_len(n))) for w in b.widths()}
            commands.update({v: b.run(v, n) for v in [AUTO] + b.versions})
            got = found[n] = in_turn(f"-n {n} {b.label}", commands, runs, sample)
            for v in b.versions:
                limit = limit_name(b.width[v])
                results.compare(f"-n {n} > /dev/null, {b.label}, PERMLIST_SIMD={v}", "GB/s",
                                statistics.median(got[v]) / 1e9, limit, statistics.median(got[limit]) / 1e9,
                                slower(got, v, limit, False), b.goal(v))
            best = max(b.versions, key=lambda v: statistics.median(got[v]))
            results.compare(f"-n {n} > /dev/null, {b.label}, {AUTO} ({b.auto}) against the fastest version", "GB/s",
                            statistics.median(got[AUTO]) / 1e9, best, statistics.median(got[best]) / 1e9,
                            slower(got, AUTO, best, False), AUTO_GOAL)
        for name in found[VERSION_COUNTS[0]]:
            label = f"{AUTO} ({b.auto})" if name == AUTO else f"{name} ({b.width[name]} bytes)" if name in b.width \
                else name
            figures.append([b.label, label]
                           + [f"{statistics.median(found[n][name]) / 1e9:.2f}" for n in VERSION_COUNTS])
        for v in b.versions:
            ratios.append([b.label, f"{v} / {limit_name(b.width[v])} (goal {b.goal(v).text})"]
                          + [f"{slower(found[n], v, limit_name(b.width[v]), False):.2f}" for n in VERSION_COUNTS])
        best = {n: max(b.versions, key=lambda v: statistics.median(found[n][v])) for n in VERSION_COUNTS}
        ratios.append([b.label, f"{AUTO} / fastest (goal {AUTO_GOAL.text})"]
                      + [f"{slower(found[n], AUTO, best[n], False):.2f}" for n in VERSION_COUNTS])
        ratios.append([b.label, "fastest"] + [best[n] for n in VERSION_COUNTS])
    headers = ["build", "program"] + [f"-n {n}" for n in VERSION_COUNTS]
    closing_table(headers, figures, "Medians, GB/s")
    closing_table(headers, ratios, "Ratios (medians of the rounds' ratios; below 1, permlist is faster)")


def baseline_table(builds, results):
    """Each build's automatic choice and versions, old and new, in turn at
    each count."""
    r = subprocess.run(["git", "-C", args.baseline, "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    tag = r.stdout.strip() if r.returncode == 0 else os.path.basename(os.path.normpath(args.baseline))
    matrices = []
    for step, b in enumerate(builds, start=1):
        old = os.path.join(os.path.abspath(args.baseline), "build", b.preset, "permlist")
        if not os.access(old, os.X_OK):
            say(f"[{step}/{len(builds)}] {b.label}: left out, the baseline has no {old}")
            continue
        subjects = [AUTO] + [v for v in b.versions if accepts(old, v, f"{b.label} (baseline)")]
        say(f"[{step}/{len(builds)}] the {b.label} build, old ({old}) and new: {', '.join(subjects)} at "
            f"{plural(len(BASELINE_COUNTS), 'count')}, {plural(runs, 'round')} of {sample:g}-second samples (-n 11 "
            "and 12 timed whole)")
        rows = []
        for n in BASELINE_COUNTS:
            timed = n <= 12
            nbytes = output_bytes(n) if timed else None
            commands = {}
            for v in subjects:
                commands[f"{v} new"] = b.run(v, n, expect=nbytes)
                commands[f"{v} old"] = b.run(v, n, expect=nbytes, program=old)
            if timed:
                got = in_turn(f"-n {n} {b.label} whole", commands, runs, warmup=1)
            else:
                got = in_turn(f"-n {n} {b.label}", commands, runs, sample)
            unit, scale = ("s", 1) if timed else ("GB/s", 1e9)
            row = [n]
            for v in subjects:
                ratio = slower(got, f"{v} new", f"{v} old", timed)
                what = AUTO if v == AUTO else f"PERMLIST_SIMD={v}"
                results.compare(f"-n {n} > /dev/null{', whole' if timed else ''}, {b.label}, {what}", unit,
                                statistics.median(got[f"{v} new"]) / scale, f"old ({tag})",
                                statistics.median(got[f"{v} old"]) / scale, ratio, BASELINE_GOAL)
                row.append(f"{ratio:.3f}")
            rows.append(row)
        matrices.append((b, subjects, rows))
    for b, subjects, rows in matrices:
        closing_table(["-n"] + subjects, rows, f"{b.label}: new against old ({tag}), the old rate over the new, or the "
                                               f"new time over the old (goal {BASELINE_GOAL.text})")


def widens(program):
    """Whether a program makes the pipe on its standard output larger: the
    size of the pipe after permlist -n 9 wrote into it, against a new
    pipe's."""
    r, w = os.pipe()
    as_it_comes = fcntl.fcntl(r, fcntl.F_GETPIPE_SZ)
    p = subprocess.Popen([program, "-n", "9"], stdout=w)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        while f.read(1 << 20):
            pass
        after = fcntl.fcntl(f.fileno(), fcntl.F_GETPIPE_SZ)
    p.wait()
    return after > as_it_comes


def pipes_table(builds, writer_build, results):
    """Each build's permlist through each pipe, in turn with the writer of
    the same bytes into a pipe widened and, where a build does not widen
    its own, into one as it comes."""
    width = max(writer_build.width.values())
    widening = {b: widens(b.permlist) for b in builds}
    for b in builds:
        say(f"  {b.label}: permlist {'widens' if widening[b] else 'does not widen'} the pipe it writes into")
    largest = args.largest or (11 if args.quick else 13)
    counts = [n for n in PIPE_COUNTS if n <= largest]
    writers = {True: "writer, pipe widened", False: "writer, pipe as it comes"}
    names = [writers[True]] + ([] if all(widening.values()) else [writers[False]]) + [b.label for b in builds]
    summary = []
    for reader in (["cat"], ["wc", "-c"]):
        sink = f"| {' '.join(reader)} > /dev/null"
        for n in counts:
            nbytes = output_bytes(n)
            # The generator's own block for a pipe and its own widening, the
            # shape that the sweep of shapes found fastest
            # (bench/results/permlist-sinks.md).
            shape = ["--pipe"]
            commands = {writers[True]: writer_build.storelimit(width, *shape, "--widen", str(line_len(n)),
                                                               str(nbytes), reader=reader, expect=nbytes),
                        writers[False]: writer_build.storelimit(width, *shape, str(line_len(n)), str(nbytes),
                                                                reader=reader, expect=nbytes)}
            commands.update({b.label: b.run(AUTO, n, reader=reader, expect=nbytes) for b in builds})
            commands = {name: commands[name] for name in names}
            say(f"-n {n} {sink} ({nbytes / 1e9:.3g} GB): {', '.join(commands)} in turn, {plural(runs, 'round')}")
            got = in_turn(f"-n {n} {sink}", commands, runs, warmup=1 if n <= 12 and runs > 1 else 0)
            row = [sink, n, f"{nbytes / 1e9:.3g}"] + [f"{statistics.median(got[name]):.3f}" for name in names]
            for b in builds:
                against = writers[widening[b]]
                ratio = median_ratio(got[b.label], got[against])
                results.compare(f"-n {n} {sink}, {b.label}", "s", statistics.median(got[b.label]), against,
                                statistics.median(got[against]), ratio, PIPE_GOAL)
                row.append(f"{ratio:.2f}")
            summary.append(row)
    headers = ["sink", "-n", "GB"] + [f"{name}, s" for name in names] + [f"{b.label} / writer" for b in builds]
    closing_table(headers, summary, f"Whole runs, medians of {plural(runs, 'round')} in turn; the writer: "
                                    f"storelimit_{width} --pipe, writing permlist's blocks for a pipe whole; "
                                    "each build against the writer whose pipe is as its own")


# Every build is built first, on every processor the script may use; then
# the script pins itself for the measurements.
chosen = chosen_builds()
if not chosen:
    sys.exit("no build to measure")
presets = [p for p, _, _ in chosen]
if args.pipes and "release" not in presets:
    presets.append("release")
folders = {}
for preset in presets:
    targets = ["permlist"]
    if default_run:
        targets.append("naive_permlist")
    elif args.versions or args.pipes and preset == "release":
        targets.append("storelimits")
    folders[preset] = build(preset, targets)
pin(parser, args, reader=args.pipes)

say("versions of the line loop (permlist_versions.txt; PERMLIST_SIMD=VERSION permlist -n 0):")
builds = [Build(preset, label, what, folders[preset]) for preset, label, what in chosen]
details = [b.detail() for b in builds]
results = Results("permlist" if not args.baseline else "new")
if default_run:
    generators(builds[0], results)
    results.table(f"(medians of {plural(runs, 'round')} in turn after a warm-up; ratio: the median of the rounds' "
                  "ratios, permlist's time over the other's)")
    write_results("permlist", "permlist: against the straightforward generator, and peak memory", details, args.quick)
elif args.versions:
    kept = [b for b in builds if b.versions]
    if not kept:
        sys.exit("no build runs any of the versions asked for, so there is nothing to measure")
    versions_table(kept, results)
    results.table(f"(medians of {plural(runs, 'round')} of {sample:g}-second samples, all of a build's programs in "
                  "turn within each round; ratio: the median of the rounds' ratios, the other's rate over permlist's: "
                  "below 1 permlist is faster)", "Every measurement")
    write_results("permlist-versions", "permlist: the table of versions", details, args.quick)
elif args.baseline:
    details.append(f"Baseline: {os.path.abspath(args.baseline)}, {tree_state(os.path.abspath(args.baseline))}")
    baseline_table(builds, results)
    results.table(f"(medians of {plural(runs, 'round')} of {sample:g}-second samples, or of whole runs at -n 11 and "
                  "12, old and new in turn within each round; ratio: the median of the rounds' ratios, the old rate "
                  "over the new, or the new time over the old: above 1 the new program is slower)", "Every measurement")
    write_results("permlist-baseline", "permlist: new against old", details, args.quick)
else:
    writer_build = next((b for b in builds if b.preset == "release"), None) or Build(*BUILDS[0], folders["release"])
    pipes_table(builds, writer_build, results)
    results.table(f"(whole runs, medians of {plural(runs, 'round')}, every program of a row in turn within each "
                  "round; ratio: the median of the rounds' ratios, permlist's time over the writer's)",
                  "Every measurement")
    write_results("permlist-pipes", "permlist through pipes, against the writer of the same bytes", details, args.quick)
