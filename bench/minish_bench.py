#!/usr/bin/env python3
"""minish against dash: the same script of 2000 lines of /bin/true through
each, run in alternating pairs; prints the median of each and of the ratio.

usage: bench/minish_bench.py [RUNS]"""

import os
import sys
import tempfile

from common import binary, build, pairs

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 11
build()
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("/bin/true\n" * 2000)
    script = f.name
try:
    a = f"{binary('minish')} < {script} > /dev/null"
    b = f"dash < {script} > /dev/null"
    ta, tb, ratio = pairs("minish and dash", a, b, runs)
    print(f"2000 x /bin/true, {runs} pairs, medians")
    print(f"  minish  {ta:8.3f} s")
    print(f"  dash    {tb:8.3f} s")
    print(f"  minish/dash {ratio:.3f}  (goal: at most 1.05)")
finally:
    os.unlink(script)
