#!/usr/bin/env python3
"""permlist's speed and memory, as one table of ratios measured side by side.

- against the store limit: a program that copies ready-made 30-byte lines
  into the same block size and writes them, for the bytes of -n 12;
- against a straightforward generator (recursion, one printf per number),
  std::next_permutation with printf, and Python's itertools, at -n 10 and 11;
- through a pipe, against head -c of the same byte count from /dev/zero;
- peak memory at -n 12.

usage: bench/permlist_bench.py [RUNS] (RUNS pairs of each comparison; those
at -n 11 take half a minute a run and get a third of them, at least 1)"""

import os
import subprocess
import sys

from common import binary, build, pairs, peak_kib, wall

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
slow_runs = max(1, runs // 3)
build()
permlist = binary("permlist")
here = os.path.dirname(os.path.abspath(__file__))


def output_bytes(n):
    r = subprocess.run(f"{permlist} -n {n} | wc -c", shell=True, check=True, capture_output=True, text=True)
    return int(r.stdout)


rows = []
size12 = output_bytes(12)

ta, tb, ratio = pairs([permlist, "-n", "12"], [binary("bench", "storelimit"), str(size12)], runs)
rows.append(("-n 12 > /dev/null vs store limit", ta, tb, ratio, "permlist/store limit", "<= 2"))

others = [
    ("straightforward", [binary("bench", "naive_permlist"), "-n"], ">= 250"),
    ("next_permutation+printf", [binary("bench", "nextperm_printf"), "-n"], ""),
    ("python itertools", [sys.executable, os.path.join(here, "itertools_permlist.py")], ""),
]
for n, count in ((10, runs), (11, slow_runs)):
    for name, cmd, goal in others:
        ta, tb, ratio = pairs(cmd + [str(n)], [permlist, "-n", str(n)], count, warmup=0)
        rows.append((f"-n {n}: {name} vs permlist", ta, tb, ratio, "speed-up", goal))

ta, tb, ratio = pairs(f"{permlist} -n 12 | cat > /dev/null", f"head -c {size12} /dev/zero | cat > /dev/null", runs)
rows.append(("-n 12 | cat vs head -c | cat", ta, tb, ratio, "permlist/head", "<= 1"))

peak = peak_kib(f"{permlist} -n 12 > /dev/null") / 1024

print(f"{'comparison':44} {'A s':>9} {'B s':>9} {'A/B':>9}  meaning, goal")
for name, ta, tb, ratio, meaning, goal in rows:
    print(f"{name:44} {ta:9.3f} {tb:9.3f} {ratio:9.2f}  {meaning} {goal}")
print(f"{'peak memory at -n 12':44} {peak:9.1f} MB{'':18}  goal <= 16")
print(f"(medians of {runs} pairs, {slow_runs} for the -n 11 comparisons; output to /dev/null unless piped)")
