#!/usr/bin/env python3
"""minish against dash: the same script of 2000 lines of /bin/true, read by
each from a file, in turn within each round, 11 rounds after a warm-up
round, from the release build or the builds that --build names, each built
first. The script pins itself to one processor (the quietest, or the one
--cpu names), and the runner and the commands it starts run there too.
Goal: minish's time at most 1.05 of dash's (the median of the rounds'
ratios). The closing table goes to bench/results/minish.md. Under a minute
a build; --quick takes one round."""

import os
import shutil
import statistics
import sys
import tempfile

from common import (BUILDS, Command, Goal, Results, arguments, build, compiler_of, in_turn, median_ratio, pin,
                    plural, rounds, say, write_results)

LINES = 2000
parser = arguments(__doc__, "rounds (default 11)", "one round for each build",
                   "a build whose minish is measured (repeatable; default: release)")
args = parser.parse_args()
runs = rounds(parser, args, 11)
dash = shutil.which("dash")
if not dash:
    sys.exit("dash is not installed (Debian: apt-get install dash)")

chosen = [b for b in BUILDS if b[0] in (args.build or ["release"])]
programs = [(label, what, build(preset, ["minish"])) for preset, label, what in chosen]
pin(parser, args)
results = Results("minish")
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("/bin/true\n" * LINES)
    script = f.name
try:
    for step, (label, what, folder) in enumerate(programs, start=1):
        say(f"[{step}/{len(programs)}] {LINES} lines of /bin/true through minish of the {label} build ({what}) and "
            f"through dash, {plural(runs, 'round')}")
        got = in_turn(f"{label} minish and dash", {"minish": Command([os.path.join(folder, "minish")], stdin=script),
                                                   "dash": Command([dash], stdin=script)}, runs, warmup=1)
        results.compare(f"{LINES} x /bin/true < file, whole, {label}", "s", statistics.median(got["minish"]), "dash",
                        statistics.median(got["dash"]), median_ratio(got["minish"], got["dash"]), Goal(1.05))
finally:
    os.unlink(script)
results.table(f"(medians of {plural(runs, 'round')} after a warm-up, in turn, each runner and the commands it starts "
              "on the pinned processor; ratio: the median of the rounds' ratios, minish's time over dash's)")
write_results("minish", "minish against dash",
              [f"Build {label}: build/{os.path.basename(folder)}, {compiler_of(folder)}" for label, _, folder in
               programs], args.quick)
