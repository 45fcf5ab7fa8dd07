#!/usr/bin/env python3
"""minish against dash: the same script of 2000 lines of /bin/true read by
each from a file, run in alternating pairs from the release build
(build/release, built first). The result is printed as it is measured, with
both medians, the median of their ratio (minish's time over dash's: below
1 minish is faster), the goal and whether it is met; then in a table, as
bench/permlist_bench.py prints its own."""

import os
import shutil
import sys
import tempfile

from common import Goal, Results, arguments, at_least_one, build, pairs, plural, say

RUNS = 11
parser = arguments(__doc__, RUNS, "pairs of runs")
args = parser.parse_args()
at_least_one(parser, args, "runs")
runs = args.runs if args.runs is not None else RUNS
if not shutil.which("dash"):
    sys.exit("dash is not installed (Debian: apt-get install dash)")

minish = os.path.join(build("release", ["minish"]), "minish")
results = Results("minish")
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("/bin/true\n" * 2000)
    script = f.name
try:
    say(f"2000 lines of /bin/true through minish and through dash, {plural(runs, 'pair')}")
    ta, tb, ratio = pairs("minish and dash", f"{minish} < {script} > /dev/null", f"dash < {script} > /dev/null", runs,
                          names=("minish", "dash"))
    results.compare("2000 x /bin/true < file, whole", "s", ta, "dash", tb, ratio, Goal(1.05))
finally:
    os.unlink(script)
results.table(f"(medians of {plural(runs, 'pair')} after one warm-up; ratio: minish's time over dash's)")
