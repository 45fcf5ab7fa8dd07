#!/usr/bin/env python3
"""permlist's speed and memory, in one table of figures measured side by
side. Every row has permlist in the same column, the program it is measured
against in the next, their ratio (permlist's time over the other's, or the
other's rate over permlist's: below 1 permlist is faster), the row's goal and
whether it is met. Each measurement is printed as it is taken.

- Against the store limit: a program that copies ready-made lines of the
  same length into blocks of the same size and writes them, with nothing to
  compute (bench/storelimit). -n 12 is timed whole (14.4 GB); from -n 13 on,
  each program's output rate is sampled in turn over a few seconds, several
  times; and the whole of -n 13 is timed once.
- Against a straightforward generator (recursion, one printf per number),
  std::next_permutation with printf, and Python's itertools, at -n 10 and 11.
- Through a pipe, against head -c of the same byte count from /dev/zero.
- Peak memory, at counts from 12 to 10000.

With --sweep, instead: the rate against the store limit at every count from
11 to 130 and at every 13th count from there to 10000, with those where the
numbers gain a digit, one line each as it is measured; then a table by
stretch of counts, and every count's ratio.

usage: bench/permlist_bench.py [--runs N] [--sample SECONDS] [--sweep]"""

import argparse
import math
import os
import sys

from common import binary, build, pairs, peak_kib, rate, say, wall

parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
parser.add_argument("--runs", type=int, default=5, help="pairs or samples of each comparison (default 5)")
parser.add_argument("--sample", type=float, default=2.0, help="seconds in each rate sample (default 2)")
parser.add_argument("--sweep", action="store_true", help="rate against the store limit across all counts")
args = parser.parse_args()

build()
permlist = binary("permlist")
storelimit = binary("bench", "storelimit")
here = os.path.dirname(os.path.abspath(__file__))


def line_len(n):
    return 3 + sum(len(str(i)) + 1 for i in range(n)) + 1


def output_bytes(n):
    header = f"1 {n} {math.factorial(n)} // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n"
    return len(header) + math.factorial(n) * line_len(n)


def rates(n, samples, seconds):
    """permlist's and the store limit's rates at -n n, each the median of
    samples taken in turn."""
    pa, pb = [], []
    for i in range(samples):
        pa.append(rate([permlist, "-n", str(n)], seconds))
        pb.append(rate([storelimit, str(line_len(n))], seconds))
        if samples > 1:
            say(f"  -n {n}: sample {i + 1} of {samples}: permlist {pa[-1] / 1e9:.1f} GB/s, "
                f"store limit {pb[-1] / 1e9:.1f} GB/s")
    pa.sort()
    pb.sort()
    return pa[len(pa) // 2], pb[len(pb) // 2]


# A row: what, permlist's figure, the other's, the ratio, the goal (a
# function of the ratio and its text), and how the figures read.
rows = []


def row(what, mine, other, ratio, goal, unit):
    if goal is None:
        rows.append((what, mine, other, ratio, "none, shown", "-", unit))
        say(f"  -> {what}: {ratio:.4g} (no goal)")
        return
    met = "yes" if goal[0](ratio) else "NO"
    rows.append((what, mine, other, ratio, goal[1], met, unit))
    say(f"  -> {what}: {ratio:.4g} (goal {goal[1]}: {met})")


def at_most(limit, text=None):
    return (lambda r: r <= limit), text or f"<= {limit}"


def goal_of(n):
    return 1.2 if n == 12 else 1.5


def sweep():
    counts = list(range(11, 131)) + list(range(131, 10001, 13)) + [999, 1000, 1001, 9999, 10000]
    counts = sorted(set(counts))
    ratios = {}
    for i, n in enumerate(counts):
        if n <= 12:  # a whole run is over in half a second or less
            a, b, r = pairs(f"-n {n} whole", [permlist, "-n", str(n)],
                            [storelimit, str(line_len(n)), str(output_bytes(n))], 3)
        else:
            mine, limit = rates(n, 1, 0.4)
            r = limit / mine
        ratios[n] = r
        say(f"[{i + 1}/{len(counts)}] -n {n}, {line_len(n)}-byte lines: {r:.3f} of the store limit's time")

    # One row per stretch of counts whose lines are written the same way.
    say("")
    say(f"{'counts':14} {'line bytes':>13} {'measured':>9} {'median':>7} {'worst':>7} {'at':>7}  goal   met")
    stretches = [(11, 12), (13, 23), (24, 34), (35, 100), (101, 999), (1000, 9999), (10000, 10000)]
    for low, high in stretches:
        inside = sorted((ratios[n], n) for n in ratios if low <= n <= high)
        median = inside[len(inside) // 2][0]
        worst, at = inside[-1]
        met = all(r <= goal_of(n) for r, n in inside)
        goal = "1.2/1.5" if low == 11 else "1.5"
        lengths = f"{line_len(low)}-{line_len(high)}"
        say(f"{f'{low}-{high}':14} {lengths:>13} {len(inside):9} {median:7.3f} {worst:7.3f} {at:7}  "
            f"{goal:6} {'yes' if met else 'NO'}")
    say(f"{'all':14} {'':13} {len(ratios):9} {sorted(ratios.values())[len(ratios) // 2]:7.3f} "
        f"{max(ratios.values()):7.3f} {max(ratios, key=ratios.get):7}  "
        f"{'':6} {'yes' if all(r <= goal_of(n) for n, r in ratios.items()) else 'NO'}")
    say("(ratio: the store limit's rate over permlist's, or permlist's time over its; -n 11 and 12 timed "
        "whole, 3 pairs; the others one sample of 0.4 s each)")
    say("every count measured, -n: ratio")
    items = [f"{n}:{ratios[n]:.2f}" for n in counts]
    for at in range(0, len(items), 12):
        say("  " + " ".join(f"{item:10}" for item in items[at:at + 12]))


if args.sweep:
    sweep()
    sys.exit(0)

runs, slow_runs = args.runs, max(1, args.runs // 3)
steps = ["-n 12 whole"] + [f"-n {n} rate" for n in (13, 14, 16, 20, 25, 100, 1000, 10000)]
steps += ["-n 13 whole", "-n 10 and 11 against other generators", "pipe", "peak memory"]
say(f"{len(steps)} steps: " + "; ".join(steps))

say(f"[1/{len(steps)}] -n 12 > /dev/null against the store limit, {runs} pairs")
size12 = output_bytes(12)
ta, tb, ratio = pairs("-n 12", [permlist, "-n", "12"], [storelimit, "30", str(size12)], runs)
row("-n 12 > /dev/null, whole (s)", ta, tb, ratio, at_most(1.2), "s")

for step, n in enumerate((13, 14, 16, 20, 25, 100, 1000, 10000), start=2):
    say(f"[{step}/{len(steps)}] -n {n} ({line_len(n)}-byte lines): rates against the store limit, "
        f"{runs} samples of {args.sample:g} s each")
    mine, limit = rates(n, runs, args.sample)
    row(f"-n {n} > /dev/null, rate (GB/s)", mine / 1e9, limit / 1e9, limit / mine, at_most(1.5), "GB/s")

say(f"[10/{len(steps)}] the whole of -n 13 > /dev/null ({output_bytes(13) / 1e9:.0f} GB), once each")
t13 = wall([permlist, "-n", "13"])
say(f"  permlist: {t13:.1f} s")
s13 = wall([storelimit, "33", str(output_bytes(13))])
say(f"  store limit: {s13:.1f} s")
row("-n 13 > /dev/null, whole (s)", t13, s13, t13 / s13, at_most(1.5), "s")

say(f"[11/{len(steps)}] -n 10 and -n 11 against other generators ({runs} and {slow_runs} pairs)")
others = [
    ("straightforward", [binary("bench", "naive_permlist"), "-n"]),
    ("next_permutation+printf", [binary("bench", "nextperm_printf"), "-n"]),
    ("Python itertools", [sys.executable, os.path.join(here, "itertools_permlist.py")]),
]
for n, count in ((10, runs), (11, slow_runs)):
    for name, cmd in others:
        ta, tb, ratio = pairs(f"-n {n} {name}", [permlist, "-n", str(n)], cmd + [str(n)], count, warmup=0)
        goal = at_most(0.004, "<= 0.004 (250x)") if name == "straightforward" else None
        row(f"-n {n}: against {name} (s)", ta, tb, ratio, goal, "s")

say(f"[12/{len(steps)}] -n 12 through a pipe to cat, against head -c of as many bytes, {runs} pairs")
ta, tb, ratio = pairs("pipe", f"{permlist} -n 12 | cat > /dev/null", f"head -c {size12} /dev/zero | cat > /dev/null",
                      runs)
row("-n 12 | cat > /dev/null (s)", ta, tb, ratio, at_most(1.0), "s")

say(f"[13/{len(steps)}] peak memory, each run for a second")
for n in (12, 13, 20, 100, 1000, 10000):
    kib = peak_kib(f"timeout 1 {permlist} -n {n} > /dev/null")
    say(f"  -n {n}: {kib / 1024:.1f} MB")
    rows.append((f"-n {n}: peak memory (MB)", kib / 1024, None, None, "<= 16 MB", "yes" if kib <= 16 * 1024 else "NO",
                 "MB"))

say("")
say(f"{'measurement':44} {'permlist':>10} {'other':>10} {'ratio':>10}  {'goal':16} met")
for what, mine, other, ratio, goal, met, unit in rows:
    o = f"{other:10.3f}" if other is not None else f"{'':10}"
    r = f"{ratio:10.4g}" if ratio is not None else f"{'':10}"
    say(f"{what:44} {mine:10.3f} {o} {r}  {goal:16} {met}")
say(f"(medians: {runs} pairs or samples of {args.sample:g} s, {slow_runs} pairs at -n 11; "
    "ratio: permlist's time over the other's, or the other's rate over permlist's)")
