#!/usr/bin/env python3
"""minish against dash: the same script of 2000 lines of /bin/true read by
each from a file, run in alternating pairs after one warm-up pair, from the
release build (build/release) or the builds that --build names, each built
through its preset first. Then the script pins itself to one processor (the
quietest, or the one --cpu names) and says which, and how loaded the
machine is, at the start and at the end; the runner and its commands run
wherever the scheduler puts them, as a user's would. Each result is printed
as it is measured, with both medians, the median of their ratio (minish's
time over dash's: below 1 minish is faster), the goal (at most 1.05) and
whether it is met; then in a closing table, as bench/permlist_bench.py
prints its own, which also goes to bench/results/minish.md (minish-quick.md
with --quick), over the file of the last run of the same kind, headed by
the date, the machine, the command and the commit. 11 pairs by default,
under a minute a build; --quick takes one pair for each build."""

import os
import shutil
import sys
import tempfile

from common import (BUILDS, Goal, Results, arguments, at_least_one, build, compiler_of, pairs, pin, plural, say,
                    write_results)

RUNS = 11
parser = arguments(__doc__, RUNS, "pairs of runs", "one pair for each build",
                   "a build whose minish is measured (repeatable; default: release)")
args = parser.parse_args()
at_least_one(parser, args, "runs")
runs = args.runs if args.runs is not None else 1 if args.quick else RUNS
if not shutil.which("dash"):
    sys.exit("dash is not installed (Debian: apt-get install dash)")

chosen = [b for b in BUILDS if b[0] in (args.build or ["release"])]
programs = [(label, what, build(preset, ["minish"])) for preset, label, what in chosen]
pin(parser, args)
results = Results("minish")
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("/bin/true\n" * 2000)
    script = f.name
try:
    for step, (label, what, folder) in enumerate(programs, start=1):
        minish = os.path.join(folder, "minish")
        say(f"[{step}/{len(programs)}] 2000 lines of /bin/true through minish of the {label} build ({what}) and "
            f"through dash, {plural(runs, 'pair')}")
        ta, tb, ratio = pairs(f"{label} minish and dash", f"{minish} < {script} > /dev/null",
                              f"dash < {script} > /dev/null", runs, names=("minish", "dash"))
        results.compare(f"2000 x /bin/true < file, whole, {label}", "s", ta, "dash", tb, ratio, Goal(1.05))
finally:
    os.unlink(script)
results.table(f"(medians of {plural(runs, 'pair')} after one warm-up; ratio: the median of the pairs' ratios, "
              "minish's time over dash's)")
write_results("minish" + ("-quick" if args.quick else ""), "minish against dash" + (" (quick)" if args.quick else ""),
              [f"Build {label}: {os.path.relpath(folder, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))}"
               f", {compiler_of(folder)}" for label, _, folder in programs])
