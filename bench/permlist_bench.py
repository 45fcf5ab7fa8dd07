#!/usr/bin/env python3
"""permlist's speed and memory, measured side by side with what it is
compared to. Each result is printed as it is measured, with both figures,
their ratio (permlist's time over the other's, or the other's rate over
permlist's: below 1 permlist is faster), the goal and whether it is met. At
the end come the closing tables, which also go to a results file in
bench/results/ (named below; NAME-quick.md with --quick), over the file of
the last run of the same mode, headed by the date, the machine, the command
line, the commit of the tree and the load average.

Every build measured is first built through its preset (permlist and the
store limits; the release build also the other generators, or the writer of
--sinks), so that the figures are for the current code. Then the script
pins itself and the programs it measures to one processor, the quietest or
the one --cpu names, and says which, and how loaded the machine is at the
start and at the end. Programs compared with each other run in turn within
each round, each round starting one program further on, and a ratio is the
median of the rounds' ratios. Rates are sampled on /dev/null and are per
second that the program ran on its processor (Linux's /proc/PID/sched), so
that time the processor gave to other programs counts for none; whole runs
are timed on the clock.

The builds are release (GCC), clang when clang++ is installed, and i386
(GCC) and i386-clang (clang), both 32-bit x86, when they have been
configured (cmake --workflow --preset i386); --build names others. A
build's versions of the line loop, and the width in bytes of each one's
moves, are those that its permlist_versions.txt lists. A version that
permlist refuses here (PERMLIST_SIMD=VERSION permlist -n 0 fails) is said
and left out; the automatic choice is the first of the list that it
accepts, as permlist(1) says. Each version is measured against the store
limit of its own width, the build's bench/storelimit_W: it copies a
ready-made line of the same length in moves of W bytes, compiled for the
instruction set of that width (on x86 AVX2 for 32 bytes, SSSE3 for 16),
into blocks of the generator's size, and writes them.

The default run (permlist.md), in the release build:
- the automatic choice against the store limit of its version's width,
  shown with no goal: -n 12 timed whole (14.4 GB), the rates of -n 13 to
  10000, and the whole of -n 13 once;
- against a straightforward generator (recursion, one printf per number;
  goal at most 0.004 of its time), std::next_permutation with printf and
  Python's itertools, shown, at -n 10 and 11;
- -n 12 through a pipe to cat against head -c of as many bytes from
  /dev/zero, shown (--sinks measures pipes against the fastest writer);
- peak memory from -n 12 to 10000 (goal: at most 16 MB);
- then the table of versions of each build, as --versions.
Five rounds of 2-second samples, or five pairs of whole runs (one at
-n 11): about 8 minutes, and 8 more for each build. --quick takes one pair
or one 0.3-second sample of each, without the whole of -n 13, the
comparisons at -n 11 or the ceiling: about two minutes with four builds.

--versions (permlist-versions.md): the table of versions alone. In each
build, at -n 13, 15, 20, 34, 101 and 1000, the automatic choice, every
version forced with PERMLIST_SIMD, the store limit of each width and the
ceiling of aligned stores of the widest (storelimit_W --aligned: the same
bytes a block, from registers in aligned stores) run in turn, five rounds
of 2-second samples. Goals: every version that shuffles within 1.1 of its
own store limit, the portable one (none) within 1.3, and the automatic
choice within 1.25 of the fastest version, at each count. Shown with no
goal: the automatic choice against its version's limit, and the fastest
version against the ceiling. The closing tables give every program's rate
and every ratio, a row each, and every measurement. About 8 minutes a
build; with --quick (no ceiling) about 20 seconds.

--whole N (permlist-whole-N.md): the whole of -n N (at most 13) for the
automatic choice and every version, in turn with the store limits writing
as many bytes, three rounds: the same goals. -n 13 takes about 4 minutes a
build.

--sweep (permlist-sweep.md): the automatic choice and every version in turn
with the store limits at every count from 11 to 130, at every 13th from
there to 10000, where the numbers gain a digit, and at the 16 counts of the
quick sweep (895 counts), said as each is measured; -n 11 and 12 are timed
whole after a warm-up round, the others sampled. Goals at each count: those
of the table of versions; over the quick sweep's counts, the median of the
automatic choice's ratio to the fastest version within 1.1. Every count
where a goal is missed is measured again with --recheck rounds (default 5;
0: none, the default with --quick), and those figures stand. Then a table
by stretch of counts (median, worst, where, goal met) and every count's
ratios. One round of 0.4-second samples: about an hour a build, and more
for the rechecks. --sweep --quick: the 16 counts alone, one round of
0.3-second samples, under a minute a build.

--baseline DIR (permlist-baseline.md): new against old. DIR is the top of
another source tree whose build folders are built already, each where this
tree's preset puts it (DIR/build/release and so on); nothing is built
there. In each build, at the counts of the table of versions and of the
quick sweep (18 counts), the automatic choice and every version, old and
new, run in turn within each round, five rounds of 0.5-second samples;
-n 11 and 12 are timed whole after a warm-up round. The ratio is the old
rate over the new, or the new time over the old: goal at most 1.05. A
version that the old program refuses is left out, and a build that the old
tree has not built, saying so. About 8 minutes a build; --quick (one round
of 0.3-second samples) about a minute and a half.

--sinks (permlist-sinks.md): permlist -n 11, 12 and 13 timed whole through
| cat > /dev/null and | wc -c (whose count is checked), -n 11 and 12 into a
new file on a tmpfs (--tmpfs DIR, default /dev/shm; checked to be a tmpfs
with room for the file and 2 GiB to spare in it and in memory, and removed
after each run), and -n 11 and 12 to /dev/null. The measured builds are
release and clang by default: the one whose permlist widens the pipe it
writes into, and the one whose does not (the script runs each into a pipe
to see). Beside each, the fastest writer of the same bytes into the same
sink: the release build's widest store limit given --block (the bytes of
whole lines it fills before it writes), --write (the bytes of each write)
and, into pipes, --widen (the pipe made 1 MiB first). Every program writes
on the pinned processor and every reader reads on one of its own,
--reader-cpu or the quietest other. First every shape of writer runs in
turn, five rounds, at -n 11's bytes (1.08 GB): blocks of 4 KiB to 1 MiB,
written in slices from 4 KiB up to the whole block, doubling, into each
sink, and for pipes widened or not; the fastest shape, and for pipes the
fastest into a pipe not widened, then run in turn with permlist at the full
byte count, five rounds. Goal for pipes: permlist within 1.15 of the
fastest writer, which for a build that does not widen its pipe is the
fastest into a pipe not widened. With --baseline the old program of each
build runs in turn with them: into the file and to /dev/null at most 5%
slower, through pipes shown, up to -n 12 (at -n 13 each of its runs through
a pipe would take minutes). The closing tables give each sink's shapes as
GB/s, the table of sinks, and every measurement. -n 13 takes most of the
time, 205 GB a run through each pipe: with --baseline about an hour and a
quarter in all; --largest 12 leaves it out (about a quarter of an hour).
--quick: -n 11 alone, the shapes at a quarter of its bytes, one round:
about a minute and a half.

--simd (repeatable) narrows the table of versions, --whole, the sweep and
--baseline to some versions; the automatic choice is always measured."""

import fcntl
import math
import os
import shutil
import statistics
import subprocess
import sys

from common import (BUILDS, ROOT, Command, Goal, Results, Sink, arguments, at_least_one, build, closing_table,
                    closing_text, compiler_of, configured, in_turn, machine_load, median_ratio, pairs, peak_kib, pin,
                    plural, preset_folder, say, tree_state, wall, write_results)

VERSION_COUNTS = (13, 15, 20, 34, 101, 1000)
QUICK_COUNTS = (11, 12, 13, 23, 24, 34, 35, 64, 100, 101, 500, 999, 1000, 5000, 9999, 10000)
STRETCHES = [(11, 12), (13, 23), (24, 34), (35, 100), (101, 999), (1000, 9999), (10000, 10000)]
# The portable version, with no byte shuffles, as permlist(1) names it: it
# is held to a looser goal than the versions that shuffle.
PORTABLE = "none"
VERSION_GOAL = Goal(1.1)
PORTABLE_GOAL = Goal(1.3)
# The automatic choice against the fastest version beside it, at each
# count, and as the median over the quick sweep's counts.
AUTO_GOAL = Goal(1.25)
AUTO_MEDIAN_GOAL = Goal(1.1, "median <= 1.1")
# The new program against the old one of --baseline.
BASELINE_GOAL = Goal(1.05)
# permlist into a pipe against the fastest writer of the same bytes.
PIPE_GOAL = Goal(1.15)
# The largest count that --whole times: -n 14 writes 3 TB.
WHOLE_MAX = 13
# The blocks of the writers that --sinks tries, each written in slices from
# 4 KiB up to the whole block.
KIB = 1024
SHAPE_BLOCKS = [4 * KIB, 8 * KIB, 16 * KIB, 32 * KIB, 64 * KIB, 128 * KIB, 256 * KIB, 1024 * KIB]

parser = arguments(__doc__, None, "rounds of each measurement (default 5; 3 with --whole; 1 with --sweep or --quick)",
                   "one pair or sample of 0.3 s for each measurement; without the whole of -n 13, the "
                   "comparisons at -n 11 and the ceiling; the sweep at 16 counts; --sinks at -n 11 alone",
                   "a build to measure (repeatable; default: release, clang if installed, i386 and i386-clang if "
                   "configured; with --sinks: release and clang)")
parser.add_argument("--sample", type=float, metavar="SECONDS",
                    help="seconds in each rate sample (default 2; 0.4 with --sweep, 0.5 with --baseline, 0.3 with "
                         "--quick)")
mode = parser.add_mutually_exclusive_group()
mode.add_argument("--sweep", action="store_true",
                  help="the automatic choice and every version against the store limits across all counts")
mode.add_argument("--versions", action="store_true", help="the table of versions alone")
mode.add_argument("--whole", type=int, metavar="N",
                  help=f"the whole of -n N (1 to {WHOLE_MAX}) for the automatic choice and every version, in turn "
                       "with the store limits")
mode.add_argument("--sinks", action="store_true",
                  help="permlist through pipes, into a file on tmpfs and to /dev/null, against the fastest writer")
parser.add_argument("--baseline", metavar="DIR",
                    help="alone: the program against the one of the source tree DIR, whose build folders are built; "
                         "with --sinks: that one beside it in every sink")
parser.add_argument("--simd", action="append", metavar="VERSION",
                    help="a version for the table of versions, --whole, the sweep and --baseline (repeatable; "
                         "default: every one that the build carries and permlist accepts); the automatic choice is "
                         "always measured")
parser.add_argument("--recheck", type=int, metavar="ROUNDS",
                    help="with --sweep: rounds for measuring again every count that misses a goal (default 5; "
                         "0, the default with --quick: none)")
parser.add_argument("--reader-cpu", type=int, metavar="N",
                    help="with --sinks: the processor of the pipes' readers (default: the quietest but --cpu's)")
parser.add_argument("--tmpfs", metavar="DIR", default="/dev/shm",
                    help="with --sinks: a folder on a tmpfs for the files written (default /dev/shm)")
parser.add_argument("--largest", type=int, choices=(11, 12, 13), metavar="N",
                    help="with --sinks: the largest count timed (11, 12 or 13; default 13, 11 with --quick)")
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
if args.baseline is not None and (args.sweep or args.versions or args.whole is not None):
    parser.error("--baseline goes alone or with --sinks")
if args.baseline is not None and not os.path.isdir(os.path.join(args.baseline, "build")):
    parser.error(f"--baseline {args.baseline}: no build folder there")
if (args.reader_cpu is not None or args.tmpfs != "/dev/shm" or args.largest is not None) and not args.sinks:
    parser.error("--reader-cpu, --tmpfs and --largest go with --sinks")
if args.simd and args.sinks:
    parser.error("--sinks measures the automatic choice alone, so it takes no --simd")
sinks_mode, baseline_mode = args.sinks, args.baseline is not None and not args.sinks
few = args.quick or args.sweep
runs = args.runs if args.runs is not None else 1 if few else 3 if args.whole is not None else 5
sample = args.sample if args.sample is not None else (0.3 if args.quick else 0.4 if args.sweep else
                                                      0.5 if baseline_mode else 2.0)
recheck = args.recheck if args.recheck is not None else 0 if args.quick else 5
here = os.path.dirname(os.path.abspath(__file__))
# The default run measures the version that permlist picks by itself, so a
# PERMLIST_SIMD of the caller's is not passed on; the other modes set it for
# each run.
os.environ.pop("PERMLIST_SIMD", None)

# The automatic choice, under the name the tables give it.
AUTO = "automatic"


def line_len(n):
    return 3 + sum(len(str(i)) + 1 for i in range(n)) + 1


def output_bytes(n):
    header = f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n"
    return len(header) + math.factorial(n) * line_len(n)


def size(nbytes):
    """A block or write size: 4 KiB, 1 MiB."""
    return f"{nbytes // (KIB * KIB)} MiB" if nbytes % (KIB * KIB) == 0 else f"{nbytes // KIB} KiB"


class Build:
    """One build folder's permlist and store limits: the versions of the
    line loop that it carries, in the list's order, with the width of each
    one's moves (permlist_versions.txt), those of them that its permlist
    runs on this processor, and the one that it picks by itself (the first
    of those, as permlist(1) says)."""

    def __init__(self, preset, label, what, folder):
        self.preset, self.label, self.what, self.folder = preset, label, what, folder
        self.permlist = os.path.join(folder, "permlist")
        self.width = {}
        with open(os.path.join(folder, "permlist_versions.txt")) as f:
            for line in f:
                if line.strip():
                    name, width = line.split()
                    self.width[name] = int(width)
        if not self.width:
            sys.exit(f"{os.path.join(folder, 'permlist_versions.txt')} lists no version")
        self.runs_here = []
        self.versions = []
        self.auto = None

    def storelimit(self, width, *arguments):
        return Command([os.path.join(self.folder, "bench", f"storelimit_{width}"), *arguments])

    def run(self, version, *arguments, sink=None):
        """permlist with PERMLIST_SIMD set to the version, or unset for the
        automatic choice."""
        return Command([self.permlist, *arguments], {"PERMLIST_SIMD": None if version == AUTO else version}, sink)

    def goal(self, version):
        return PORTABLE_GOAL if version == PORTABLE else VERSION_GOAL

    def probe(self, wanted):
        """Finds the versions that permlist runs here, PERMLIST_SIMD=v
        permlist -n 0 ending with status 0 for those, with 1 and a message
        for the others, and keeps those that are wanted."""
        for v in self.width:
            if accepts(self.permlist, v, self.label):
                self.runs_here.append(v)
        if not self.runs_here:
            sys.exit(f"{self.label}: permlist refuses every version it carries")
        self.auto = self.runs_here[0]
        self.versions = [v for v in self.runs_here if v in wanted]
        for v in wanted:
            if v not in self.width:
                say(f"  {self.label}: {v} left out: not among the versions this build carries")
        say(f"  {self.label} ({self.what}; carries {', '.join(f'{v} ({w} bytes)' for v, w in self.width.items())}): "
            f"{', '.join(self.runs_here) or 'no version'} run{'s' if len(self.runs_here) == 1 else ''} on this "
            f"processor; the automatic choice is {self.auto}")

    def widths(self):
        """The widths of the measured versions' moves and of the automatic
        choice's, narrowest first."""
        return sorted({self.width[v] for v in self.versions + [self.auto]})

    def detail(self):
        return f"{self.label}: {os.path.relpath(self.folder, ROOT)}, {compiler_of(self.folder)}"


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
    """The builds to measure: those of --build, or else the default ones."""
    chosen = []
    for preset, label, what in BUILDS:
        if args.build:
            if preset not in args.build:
                continue
        elif sinks_mode and preset not in ("release", "clang"):
            continue
        elif preset in ("clang", "i386-clang") and not shutil.which("clang++"):
            say(f"clang++ is not installed, so the {label} build is left out")
            continue
        elif preset in ("i386", "i386-clang") and not configured(preset):
            say(f"{os.path.relpath(preset_folder(preset), ROOT)} is not configured (cmake --workflow --preset "
                f"{preset}), so the {label} build is left out")
            continue
        chosen.append((preset, label, what))
    return chosen


def fastest(b, got, timed):
    """The version whose median figure is the best: the least time, or the
    highest rate."""
    pick = min if timed else max
    return pick(b.versions, key=lambda v: statistics.median(got[v]))


def slower(got, a, b, timed):
    """How much slower a is than b: the median of the rounds' ratios, a's
    time over b's, or b's rate over a's."""
    return median_ratio(got[a], got[b]) if timed else median_ratio(got[b], got[a])


def limit_name(width):
    return f"store limit {width}"


class Count:
    """One build's figures at one count: every program's figures, a round
    each (seconds where timed, else bytes a second); the ratio of each
    version and of the automatic choice to the store limit of its width;
    the fastest version; and the automatic choice's ratio to it."""

    def __init__(self, b, got, timed):
        self.got, self.timed = got, timed
        self.ratio = {v: slower(got, v, limit_name(b.width[b.auto if v == AUTO else v]), timed)
                      for v in [AUTO] + b.versions}
        self.best = fastest(b, got, timed)
        self.auto = slower(got, AUTO, self.best, timed)

    def median(self, name):
        return statistics.median(self.got[name])


def measure_count(b, n, rounds, whole=None, ceiling=False):
    """The automatic choice, each version and the store limit of each width
    at -n n, in turn within each round: timed whole where `whole` (the bytes
    of -n n), else sampled; with `ceiling`, the ceiling of aligned stores of
    the widest moves as well."""
    commands = {}
    for w in b.widths():
        commands[limit_name(w)] = b.storelimit(w, str(line_len(n)), *([str(whole)] if whole else []))
    if ceiling:
        commands["ceiling"] = b.storelimit(max(b.widths()), "--aligned", str(line_len(n)))
    commands.update({v: b.run(v, "-n", str(n)) for v in [AUTO] + b.versions})
    if whole:
        got = in_turn(f"-n {n} {b.label} whole", commands, rounds, warmup=1 if n <= 12 else 0)
    else:
        got = in_turn(f"-n {n} {b.label}", commands, rounds, sample)
    return Count(b, got, whole is not None)


def count_line(b, c):
    """What one build's figures at one count say, on one line."""
    if c.timed:
        shown = [f"{name} {c.median(name):.3f} s" for name in c.got if name.startswith("store limit")]
        shown += [f"{v} {c.median(v):.3f} s ({c.ratio[v]:.3f})" for v in [AUTO] + b.versions]
    else:
        shown = [f"{name} {c.median(name) / 1e9:.1f} GB/s" for name in c.got if name.startswith("store limit")]
        shown += [f"{v} {c.median(v) / 1e9:.1f} ({c.ratio[v]:.3f})" for v in [AUTO] + b.versions]
    return f"{b.label}: " + ", ".join(shown) + f"; {AUTO} / fastest ({c.best}) {c.auto:.3f}"


def version_rows(results, b, n, c, where):
    """The results of one count of the table of versions or of --whole."""
    unit, scale = ("s", 1) if c.timed else ("GB/s", 1e9)
    for v in b.versions:
        limit = limit_name(b.width[v])
        results.compare(f"-n {n} {where}, {b.label}, PERMLIST_SIMD={v}", unit, c.median(v) / scale, limit,
                        c.median(limit) / scale, c.ratio[v], b.goal(v))
    limit = limit_name(b.width[b.auto])
    results.compare(f"-n {n} {where}, {b.label}, {AUTO} ({b.auto})", unit, c.median(AUTO) / scale, limit,
                    c.median(limit) / scale, c.ratio[AUTO], None)
    results.compare(f"-n {n} {where}, {b.label}, {AUTO} against the fastest version", unit, c.median(AUTO) / scale,
                    c.best, c.median(c.best) / scale, c.auto, AUTO_GOAL)
    if "ceiling" in c.got:
        results.compare(f"-n {n} {where}, {b.label}, the fastest version ({c.best}) against the aligned ceiling",
                        unit, c.median(c.best) / scale, f"ceiling {max(b.widths())}", c.median("ceiling") / scale,
                        slower(c.got, c.best, "ceiling", c.timed), None)


def version_matrices(builds, found, counts, unit):
    """The closing tables of the table of versions: every program's median
    figure at each count, then each version's ratio to the store limit of
    its own width and the automatic choice's to the fastest version."""
    headers = ["build", "program"] + [f"-n {n}" for n in counts]
    scale = 1 if unit == "s" else 1e9
    figures, ratios = [], []
    for b in builds:
        names = list(found[b][counts[0]].got)
        for name in names:
            label = (f"{AUTO} ({b.auto})" if name == AUTO else f"{name} ({b.width[name]} bytes)"
                     if name in b.versions else f"ceiling {max(b.widths())} (aligned)" if name == "ceiling" else name)
            figures.append([b.label, label] + [f"{found[b][n].median(name) / scale:.2f}" for n in counts])
        for v in b.versions:
            ratios.append([b.label, f"{v} / {limit_name(b.width[v])} (goal {b.goal(v).text})"]
                          + [f"{found[b][n].ratio[v]:.2f}" for n in counts])
        ratios.append([b.label, f"{AUTO} ({b.auto}) / {limit_name(b.width[b.auto])} (shown)"]
                      + [f"{found[b][n].ratio[AUTO]:.2f}" for n in counts])
        ratios.append([b.label, f"{AUTO} / fastest (goal {AUTO_GOAL.text})"]
                      + [f"{found[b][n].auto:.2f}" for n in counts])
        ratios.append([b.label, "fastest"] + [found[b][n].best for n in counts])
    closing_table(headers, figures, f"Medians, {unit}")
    closing_table(headers, ratios, "Ratios (medians of the rounds' ratios; below 1, permlist is faster)")


def versions_table(builds, results, first_step, steps):
    found = {}
    for step, b in enumerate(builds, start=first_step):
        ceiling = "" if args.quick else " and the ceiling of aligned stores"
        say(f"[{step}/{steps}] versions in the {b.label} build ({b.what}): {AUTO}, {', '.join(b.versions)}; "
            f"-n {', '.join(map(str, VERSION_COUNTS))}; rates in turn with the store limits "
            f"({', '.join(f'{w} bytes' for w in b.widths())}){ceiling}, {plural(runs, 'round')} of {sample:g}-second "
            "samples")
        found[b] = {}
        for n in VERSION_COUNTS:
            found[b][n] = c = measure_count(b, n, runs, ceiling=not args.quick)
            say(f"  -n {n}: {count_line(b, c)}")
            version_rows(results, b, n, c, "> /dev/null")
    return found


def whole_table(builds, results, n):
    """The whole of -n n for the automatic choice and every version, in
    turn with the store limits writing as many bytes."""
    nbytes = output_bytes(n)
    found = {}
    for step, b in enumerate(builds, start=1):
        say(f"[{step}/{len(builds)}] the whole of -n {n} > /dev/null ({nbytes / 1e9:.3g} GB) in the {b.label} build "
            f"({b.what}): {AUTO}, {', '.join(b.versions)} and the store limits in turn, {plural(runs, 'round')}")
        found[b] = {n: measure_count(b, n, runs, whole=nbytes)}
        say(f"  {count_line(b, found[b][n])}")
        version_rows(results, b, n, found[b][n], "> /dev/null, whole")
    return found


def sweep(builds):
    counts = list(QUICK_COUNTS) if args.quick else sorted(set(
        list(range(11, 131)) + list(range(131, 10001, 13)) + [999, 1000, 1001, 9999, 10000] + list(QUICK_COUNTS)))
    # Each sample costs some 0.4 s besides its own length: the program's
    # start, the time it is given to settle, and its end.
    per_count = sum((len(b.widths()) + 1 + len(b.versions)) * runs * (sample + 0.4) for b in builds)
    say(f"{len(counts)} counts; in each build the store limits, {AUTO} and "
        + "; ".join(f"{b.label}: {', '.join(b.versions)}" for b in builds)
        + f"; {plural(runs, 'round')} of {sample:g} s: about {per_count * len(counts) / 60:.0f} min, and more for "
        f"the counts measured again")

    def measure(n, rounds):
        figures = {b: measure_count(b, n, rounds, whole=output_bytes(n) if n <= 12 else None) for b in builds}
        return figures, "; ".join(count_line(b, figures[b]) for b in builds)

    def misses(b, c):
        return AUTO_GOAL.met(c.auto) == "NO" or any(b.goal(v).met(c.ratio[v]) == "NO" for v in b.versions)

    found = {}
    for i, n in enumerate(counts):
        found[n], line = measure(n, runs)
        say(f"[{i + 1}/{len(counts)}] -n {n}, {line_len(n)}-byte lines: {line}")
    again = [n for n in counts if any(misses(b, found[n][b]) for b in builds)] if recheck > 0 else []
    if again:
        say(f"{plural(len(again), 'count')} missed a goal and are measured again, {plural(recheck, 'round')} "
            f"each: {', '.join(map(str, again))}")
    for i, n in enumerate(again):
        found[n], line = measure(n, recheck)
        say(f"[again {i + 1}/{len(again)}] -n {n}, {line_len(n)}-byte lines: {line}")

    # One row per version (and the automatic choice against the fastest)
    # and stretch of counts whose lines are written the same way, and one
    # for all the counts; then the automatic choice's median over the quick
    # sweep's counts.
    keys = [(b, v) for b in builds for v in b.versions + [AUTO, "/ fastest"]]

    def figure(b, v, n):
        c = found[n][b]
        return c.auto if v == "/ fastest" else c.ratio[v]

    def goal(b, v):
        return AUTO_GOAL if v == "/ fastest" else None if v == AUTO else b.goal(v)

    def name(b, v):
        return (f"{b.label} {AUTO} / fastest" if v == "/ fastest" else f"{b.label} {AUTO} ({b.auto}) / "
                f"{limit_name(b.width[b.auto])}" if v == AUTO else f"{b.label} {v} / {limit_name(b.width[v])}")

    rows = []
    with_goal = missed = 0
    for b, v in keys:
        for low, high in STRETCHES + [(None, None)]:
            inside = sorted((figure(b, v, n), n) for n in counts if low is None or low <= n <= high)
            if not inside:
                continue
            worst, at = inside[-1]
            span = "all" if low is None else f"{low}-{high}"
            lengths = "" if low is None else f"{line_len(low)}-{line_len(high)}"
            g = goal(b, v)
            met = "-" if g is None else "yes" if all(g.met(r) == "yes" for r, _ in inside) else "NO"
            if low is None and g is not None:
                with_goal += 1
                missed += met == "NO"
            rows.append((name(b, v), span, lengths, len(inside), f"{statistics.median(r for r, _ in inside):.3f}",
                         f"{worst:.3f}", at, "none, shown" if g is None else g.text, met))
    for b in builds:
        quick = statistics.median(found[n][b].auto for n in QUICK_COUNTS)
        met = AUTO_MEDIAN_GOAL.met(quick)
        with_goal += 1
        missed += met == "NO"
        rows.append((f"{b.label} {AUTO} / fastest", "the quick sweep's", "", len(QUICK_COUNTS), f"{quick:.3f}", "",
                     "", AUTO_MEDIAN_GOAL.text, met))
    closing_table(["ratio", "counts", "line bytes", "measured", "median", "worst", "at", "goal", "met"], rows,
                  "By stretch of counts")
    whole = f", {plural(runs, 'round')} each after a warm-up" if any(n <= 12 for n in counts) else ""
    closing_text(f"(ratio: the store limit's rate over permlist's, or permlist's time over its, the limit of the "
                 f"version's own width; {AUTO} / fastest: the fastest version's rate over the automatic choice's, or "
                 f"the other way round for times; -n 11 and 12 timed whole{whole}; the others "
                 f"{plural(runs, 'round')} of {sample:g}-second samples, in turn with the build's store limits; "
                 + (f"{plural(len(again), 'count')} that missed a goal measured again with "
                    f"{plural(recheck, 'round')})" if recheck > 0 else "none measured again)"))
    closing_text(f"goals met at every count, and the median over the quick sweep: {with_goal - missed} of "
                 f"{with_goal}")
    headers = ["-n", "line bytes"]
    for b in builds:
        headers += [name(b, v) for v in b.versions + [AUTO, "/ fastest"]] + [f"{b.label} fastest"]
    lines = []
    for n in counts:
        row = [n, line_len(n)]
        for b in builds:
            row += [f"{figure(b, v, n):.3f}" for v in b.versions + [AUTO, "/ fastest"]] + [found[n][b].best]
        lines.append(row)
    closing_table(headers, lines, "Every count measured: the ratio of each version to its limit, and of the "
                                  "automatic choice to the fastest version")
    say(f"at the end: {machine_load()}")


def baseline_tag():
    """What the tables call the baseline: its commit, or its folder's name."""
    r = subprocess.run(["git", "-C", args.baseline, "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    return r.stdout.strip() if r.returncode == 0 else os.path.basename(os.path.normpath(args.baseline))


def old_builds(builds):
    """For each build, the same build of the --baseline tree, in the folder
    that has the same place there as the build's folder has here, where
    that tree has it built: the program's path, or None, said."""
    old = {}
    for b in builds:
        program = os.path.join(os.path.abspath(args.baseline), os.path.relpath(b.folder, ROOT), "permlist")
        if os.access(program, os.X_OK):
            old[b] = program
        else:
            say(f"  {b.label}: left out of the comparison with the baseline, which has no {program}")
            old[b] = None
    return old


def old_versions(b, program):
    """The versions of b measured that the old program runs as well."""
    kept = []
    for v in b.versions:
        if accepts(program, v, f"{b.label} (baseline)"):
            kept.append(v)
    return kept


def baseline_table(builds, old):
    counts = sorted(set(VERSION_COUNTS) | set(QUICK_COUNTS))
    results = Results("new")
    tag = baseline_tag()
    matrices = []
    for step, b in enumerate(builds, start=1):
        if old[b] is None:
            continue
        subjects = [AUTO] + old_versions(b, old[b])
        say(f"[{step}/{len(builds)}] the {b.label} build, old ({old[b]}) and new: {', '.join(subjects)} at "
            f"{plural(len(counts), 'count')}, {plural(runs, 'round')} of {sample:g}-second samples (-n 11 and 12 "
            "timed whole)")
        rows = []
        for n in counts:
            timed = n <= 12
            commands = {}
            for v in subjects:
                env = {"PERMLIST_SIMD": None if v == AUTO else v}
                commands[f"{v} new"] = Command([b.permlist, "-n", str(n)], env)
                commands[f"{v} old"] = Command([old[b], "-n", str(n)], env)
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
    return results


def shapes():
    """Every writer's shape: a block size, and a write size from 4 KiB up to
    the whole block, doubling."""
    for block in SHAPE_BLOCKS:
        write = 4 * KIB
        while write <= block:
            yield block, write
            write *= 2


def pipe_size(fd):
    return fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ)


def widens(program):
    """Whether a program makes the pipe on its standard output larger: the
    size of the pipe after permlist -n 9 wrote into it, against a new
    pipe's."""
    r, w = os.pipe()
    as_it_comes = pipe_size(r)
    p = subprocess.Popen([program, "-n", "9"], stdout=w)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        while f.read(1 << 20):
            pass
        after = pipe_size(f.fileno())
    p.wait()
    return after > as_it_comes


def on_tmpfs(folder):
    """Whether the folder is on a tmpfs, from the longest mount point of
    /proc/self/mounts that holds it."""
    path = os.path.realpath(folder)
    best, kind = "", None
    with open("/proc/self/mounts") as f:
        for line in f:
            _, point, fstype = line.split()[:3]
            point = point.replace("\\040", " ")
            inside = path == point or path.startswith(point.rstrip("/") + "/")
            if inside and len(point) >= len(best):
                best, kind = point, fstype
    return kind == "tmpfs"


def room_for(folder, nbytes):
    """Whether a file of nbytes fits on the tmpfs and in the memory that is
    free, with 2 GiB to spare for everyone else: a tmpfs holds its files in
    memory."""
    st = os.statvfs(folder)
    available = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                available = int(line.split()[1]) * 1024
    spare = 2 * KIB ** 3
    return st.f_bavail * st.f_frsize >= nbytes + spare and available >= nbytes + spare


def sinks_table(builds, writer_build, old):
    """The table of sinks: the shapes of writers into each sink, the fastest
    of them, then permlist against those in turn."""
    writer = os.path.join(writer_build.folder, "bench", f"storelimit_{max(writer_build.width.values())}")
    tmpfs = os.path.abspath(args.tmpfs)
    if not os.path.isdir(tmpfs) or not on_tmpfs(tmpfs):
        sys.exit(f"--tmpfs {args.tmpfs}: not a folder on a tmpfs")
    widening = {b: widens(b.permlist) for b in builds}
    for b in builds:
        say(f"  {b.label}: permlist {'widens' if widening[b] else 'does not widen'} the pipe it writes into")
    sinks = [("| cat > /dev/null", dict(reader=["cat"]), True, (11, 12, 13)),
             ("| wc -c", dict(reader=["wc", "-c"], counts=True), True, (11, 12, 13)),
             (f"> a file on tmpfs ({tmpfs})", dict(folder=tmpfs), False, (11, 12)),
             ("> /dev/null", {}, False, (11, 12))]
    largest = args.largest or (11 if args.quick else 13)
    sinks = [(name, how, pipe, [n for n in counts if n <= largest]) for name, how, pipe, counts in sinks]
    shape_n = 11
    shape_bytes = output_bytes(shape_n) // (4 if args.quick else 1)
    tag = baseline_tag() if args.baseline else None
    results = Results("permlist")
    matrices, summary = [], []
    for step, (sink, how, pipe, counts) in enumerate(sinks, start=1):
        candidates = {}
        for block, write in shapes():
            for widen in (False, True) if pipe else (False,):
                shape = (block, write, widen)
                extra = ["--block", str(block), "--write", str(write)] + (["--widen"] if widen else [])
                candidates[shape] = Command([writer, *extra, str(line_len(shape_n)), str(shape_bytes)],
                                            sink=Sink(**how, expect=shape_bytes))
        say(f"[{step}/{len(sinks)}] {sink}: {len(candidates)} shapes of writer in turn at {shape_bytes / 1e9:.2f} GB "
            f"of {line_len(shape_n)}-byte lines, {plural(runs, 'round')}")
        if "folder" in how and not room_for(tmpfs, shape_bytes):
            say(f"  left out: {tmpfs} or the memory has no room for {shape_bytes / 1e9:.1f} GB")
            continue
        got = in_turn(f"{sink} shapes", candidates, runs)
        medians = {shape: statistics.median(t) for shape, t in got.items()}
        best = min(medians, key=medians.get)
        best_plain = min((s for s in medians if not s[2]), key=medians.get)

        def shape_text(shape):
            block, write, widen = shape
            return f"{size(block)} blocks, {size(write)} writes" + (", pipe widened" if widen else "")

        say(f"  fastest: {shape_text(best)}, {medians[best]:.3f} s"
            + (f"; into a pipe not widened: {shape_text(best_plain)}, {medians[best_plain]:.3f} s" if pipe else ""))
        writes = sorted({w for _, w in shapes()})
        rows = []
        for block in SHAPE_BLOCKS:
            row = [size(block)]
            for write in writes:
                if write > block:
                    row.append("")
                    continue
                cell = [f"{shape_bytes / medians[(block, write, False)] / 1e9:.2f}"]
                if pipe:
                    cell.append(f"{shape_bytes / medians[(block, write, True)] / 1e9:.2f}")
                row.append(" / ".join(cell))
            rows.append(row)
        matrices.append((sink, pipe, rows, writes))

        for n in counts:
            nbytes = output_bytes(n)
            if "folder" in how and not room_for(tmpfs, nbytes):
                say(f"  -n {n} left out: {tmpfs} or the memory has no room for {nbytes / 1e9:.1f} GB")
                continue
            writers = {"fastest writer": best}
            if pipe and best_plain != best:
                writers["fastest writer, pipe not widened"] = best_plain
            commands = {}
            for name, (block, write, widen) in writers.items():
                extra = ["--block", str(block), "--write", str(write)] + (["--widen"] if widen else [])
                commands[name] = Command([writer, *extra, str(line_len(n)), str(nbytes)],
                                         sink=Sink(**how, expect=nbytes))
            # The old program goes through a pipe at a quarter of the new
            # one's speed or less, shown with no goal: at -n 13 each of its
            # runs would take minutes, so it stops at -n 12.
            with_old = {b: old.get(b) if not pipe or n <= 12 else None for b in builds}
            for b in builds:
                commands[f"permlist {b.label}"] = b.run(AUTO, "-n", str(n), sink=Sink(**how, expect=nbytes))
                if with_old[b]:
                    commands[f"old {b.label}"] = Command([old[b], "-n", str(n)], sink=Sink(**how, expect=nbytes))
            say(f"  -n {n} {sink} ({nbytes / 1e9:.3g} GB): {', '.join(commands)} in turn, {plural(runs, 'round')}")
            got = in_turn(f"-n {n} {sink}", commands, runs, warmup=1 if n <= 12 and runs > 1 else 0)
            fastest_plain = "fastest writer, pipe not widened" if "fastest writer, pipe not widened" in got else \
                "fastest writer"
            row = [sink, n, f"{nbytes / 1e9:.3g}", f"{statistics.median(got['fastest writer']):.3f}",
                   shape_text(best)]
            if pipe:
                row += [f"{statistics.median(got[fastest_plain]):.3f}", shape_text(writers[fastest_plain])]
            else:
                row += ["", ""]
            for b in builds:
                mine = f"permlist {b.label}"
                # A build that widens its pipe meets the fastest writer of
                # either kind; one that does not, the fastest into a pipe
                # left as it comes.
                against = fastest_plain if pipe and not widening[b] else "fastest writer"
                ratio = median_ratio(got[mine], got[against])
                what = f"-n {n} {sink}, {b.label}" + ("" if not pipe else ", widens the pipe" if widening[b] else
                                                        ", pipe not widened")
                results.compare(what, "s", statistics.median(got[mine]), against.replace("fastest writer",
                                                                                          shape_text(writers[against])),
                                statistics.median(got[against]), ratio, PIPE_GOAL if pipe else None)
                row += [f"{statistics.median(got[mine]):.3f}", f"{ratio:.2f}"]
                if with_old[b]:
                    ratio_old = median_ratio(got[mine], got[f"old {b.label}"])
                    results.compare(f"-n {n} {sink}, {b.label}: new against old", "s", statistics.median(got[mine]),
                                    f"old ({tag})", statistics.median(got[f"old {b.label}"]), ratio_old,
                                    None if pipe else BASELINE_GOAL)
                    row += [f"{statistics.median(got[f'old {b.label}']):.3f}", f"{ratio_old:.2f}"]
                elif old:
                    row += ["", ""]
            summary.append(row)

    for sink, pipe, rows, writes in matrices:
        what = "GB/s into a pipe as it comes / widened to 1 MiB" if pipe else "GB/s"
        closing_table(["block"] + [f"{size(w)} writes" for w in writes], rows,
                      f"{sink}: the writer's shapes at {shape_bytes / 1e9:.2f} GB, {what} (medians of "
                      f"{plural(runs, 'round')})")
    headers = ["sink", "-n", "GB", "fastest writer, s", "its shape", "fastest not widened, s", "its shape"]
    for b in builds:
        headers += [f"{b.label}, s", f"{b.label} / writer"]
        if old:
            headers += [f"{b.label} old, s", f"{b.label} new / old"]
    closing_table(headers, summary, "The sinks: whole runs, medians of " + plural(runs, "round") + " in turn; "
                  "permlist against the writer its goal names (a build that widens its pipe: the fastest of all; "
                  "one that does not: the fastest into a pipe not widened)")
    return results


# ---- The run ---------------------------------------------------------------

# Every build is built first, on every processor the script may use, and
# then the script pins itself for the measurements.
default_run = not (args.sweep or args.versions or args.whole is not None or sinks_mode or baseline_mode)
chosen = chosen_builds()
if not chosen:
    sys.exit("no build to measure")
folders = {}
# The default run measures the release build against the other generators
# too, and --sinks takes its writer from the release build.
presets = [p for p, _, _ in chosen]
if (default_run or sinks_mode) and "release" not in presets:
    presets.append("release")
for preset in presets:
    targets = ["permlist", "storelimits"] + (["naive_permlist", "nextperm_printf"]
                                             if default_run and preset == "release" else [])
    folders[preset] = build(preset, targets)
pin(parser, args, reader=sinks_mode)

say("versions of the line loops (permlist_versions.txt; PERMLIST_SIMD=VERSION permlist -n 0):")
builds = [Build(preset, label, what, folders[preset]) for preset, label, what in chosen]
for b in builds:
    b.probe(list(dict.fromkeys(args.simd)) if args.simd else list(b.width))
details = [f"Build {b.detail()}; versions run here: {', '.join(b.runs_here)} (automatic: {b.auto})" for b in builds]
name_of = {b.preset: b for b in builds}
if args.baseline:
    details.append(f"Baseline: {os.path.abspath(args.baseline)}, {tree_state(os.path.abspath(args.baseline))}")
quick = "-quick" if args.quick else ""

if args.sweep:
    kept = [b for b in builds if b.versions]
    if not kept:
        sys.exit("no build runs any of the versions asked for, so there is nothing to measure")
    sweep(kept)
    write_results("permlist-sweep" + quick, "permlist: the sweep of counts" + (" (quick)" if args.quick else ""),
                  details)
    sys.exit(0)

if args.versions or args.whole is not None:
    kept = [b for b in builds if b.versions]
    if not kept:
        sys.exit("no build runs any of the versions asked for, so there is nothing to measure")
    results = Results("permlist")
    if args.versions:
        found = versions_table(kept, results, 1, len(kept))
        version_matrices(kept, found, VERSION_COUNTS, "GB/s")
        results.table(f"(medians of {plural(runs, 'round')} of {sample:g}-second samples, all of a build's programs "
                      "in turn within each round; ratio: the median of the rounds' ratios, the other's rate over "
                      "permlist's: below 1 permlist is faster)", "Every measurement")
        write_results("permlist-versions" + quick, "permlist: the table of versions" + (" (quick)" if args.quick
                                                                                         else ""), details)
    else:
        found = whole_table(kept, results, args.whole)
        version_matrices(kept, found, (args.whole,), "s")
        results.table(f"(medians of {plural(runs, 'round')}, all of a build's programs in turn within each round; "
                      "ratio: the median of the rounds' ratios, permlist's time over the other's: below 1 permlist is "
                      "faster)", "Every measurement")
        write_results(f"permlist-whole-{args.whole}" + quick, f"permlist: the whole of -n {args.whole}", details)
    sys.exit(0)

if baseline_mode:
    say(f"the baseline: {os.path.abspath(args.baseline)}")
    old = old_builds(builds)
    results = baseline_table(builds, old)
    results.table(f"(medians of {plural(runs, 'round')} of {sample:g}-second samples, or of whole runs at -n 11 and "
                  "12, old and new in turn within each round; ratio: the median of the rounds' ratios, the old rate "
                  "over the new, or the new time over the old: above 1 the new program is slower)", "Every measurement")
    write_results("permlist-baseline" + quick, "permlist: new against old" + (" (quick)" if args.quick else ""),
                  details)
    sys.exit(0)

if sinks_mode:
    old = old_builds(builds) if args.baseline else {}
    writer_build = name_of.get("release") or Build("release", "GCC", "", folders["release"])
    results = sinks_table(builds, writer_build, old)
    results.table(f"(whole runs, medians of {plural(runs, 'round')}, every program of a row in turn within each "
                  "round; ratio: the median of the rounds' ratios, permlist's time over the other's)",
                  "Every measurement")
    write_results("permlist-sinks" + quick, "permlist: through pipes, into a file and to /dev/null"
                  + (" (quick)" if args.quick else ""), details)
    sys.exit(0)

# The default run.
release = name_of.get("release") or Build("release", "GCC", "", folders["release"])
if release not in builds:
    release.probe(list(release.width))
folder = release.folder
permlist = release.permlist
auto_limit = os.path.join(folder, "bench", f"storelimit_{release.width[release.auto]}")
limit_label = f"store limit {release.width[release.auto]}"
slow_runs = max(1, runs // 3)
rate_counts = (13, 14, 16, 20, 25, 100, 1000, 10000)
compared = (10,) if args.quick else (10, 11)
table_builds = [b for b in builds if b.versions]
steps = ["-n 12 whole"] + [f"-n {n} rate" for n in rate_counts]
steps += [] if args.quick else ["-n 13 whole"]
steps += [f"-n {' and '.join(map(str, compared))} against other generators", "pipe", "peak memory"]
steps += [f"versions in the {b.label} build" for b in table_builds]
say(f"{len(steps)} steps: " + "; ".join(steps))
results = Results("permlist")

say(f"[1/{len(steps)}] -n 12 > /dev/null against the store limit of {release.auto}'s width, {plural(runs, 'pair')}")
size12 = output_bytes(12)
ta, tb, ratio = pairs("-n 12", [permlist, "-n", "12"], [auto_limit, str(line_len(12)), str(size12)], runs,
                      names=("permlist", limit_label))
results.compare(f"-n 12 > /dev/null, whole, {AUTO} ({release.auto})", "s", ta, limit_label, tb, ratio, None)

for step, n in enumerate(rate_counts, start=2):
    say(f"[{step}/{len(steps)}] -n {n} ({line_len(n)}-byte lines): rates in turn with the store limit, "
        f"{plural(runs, 'round')} of {sample:g}-second samples")
    got = in_turn(f"-n {n}", {"permlist": Command([permlist, "-n", str(n)]),
                              limit_label: Command([auto_limit, str(line_len(n))])}, runs, sample)
    mine, limit = got["permlist"], got[limit_label]
    results.compare(f"-n {n} > /dev/null, rate, {AUTO} ({release.auto})", "GB/s", statistics.median(mine) / 1e9,
                    limit_label, statistics.median(limit) / 1e9, median_ratio(limit, mine), None)

step = len(rate_counts) + 1
if not args.quick:
    step += 1
    say(f"[{step}/{len(steps)}] the whole of -n 13 > /dev/null ({output_bytes(13) / 1e9:.0f} GB), once each")
    t13 = wall([permlist, "-n", "13"])
    say(f"  permlist: {t13:.1f} s")
    s13 = wall([auto_limit, str(line_len(13)), str(output_bytes(13))])
    say(f"  {limit_label}: {s13:.1f} s")
    results.compare(f"-n 13 > /dev/null, whole, {AUTO} ({release.auto})", "s", t13, limit_label, s13, t13 / s13,
                    None)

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
                      runs, warmup=0 if args.quick else 1, names=("permlist", "head -c"))
results.compare("-n 12 | cat > /dev/null, whole", "s", ta, "head -c", tb, ratio, None)

step += 1
say(f"[{step}/{len(steps)}] peak memory, each run for a second")
for n in (12, 13, 20, 100, 1000, 10000):
    kib = peak_kib(f"timeout 1 {permlist} -n {n} > /dev/null")
    results.figure(f"-n {n}, peak memory", "MB", kib / 1024, Goal(16, "<= 16 MB"))

found = versions_table(table_builds, results, step + 1, len(steps))
if table_builds:
    version_matrices(table_builds, found, VERSION_COUNTS, "GB/s")
at_11 = "" if args.quick else f", {plural(slow_runs, 'pair')} at -n 11"
results.table(f"(medians of {plural(runs, 'pair')} or {plural(runs, 'round')} of {sample:g}-second samples{at_11}; "
              "ratio: the median of the rounds' ratios, permlist's time over the other's, or the other's rate over "
              "permlist's: below 1, permlist is faster)", "Every measurement")
write_results("permlist" + quick, "permlist: speed and memory" + (" (quick)" if args.quick else ""), details)
