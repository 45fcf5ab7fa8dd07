"""Timing helpers for the benchmark scripts: whole processes, wall clock,
run in alternating pairs so that a drift in machine speed hits both sides."""

import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build", "release"))


def build():
    """Builds the release tree, so that the figures are for the current code."""
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)


def binary(*parts):
    return os.path.join(BUILD, *parts)


def wall(cmd):
    """Seconds that one command takes, start to end. A list is started
    directly with its output thrown away; a string is a shell command line
    (for pipelines and redirections)."""
    start = time.perf_counter()
    if isinstance(cmd, list):
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    else:
        subprocess.run(cmd, shell=True, check=True, executable="/bin/sh")
    return time.perf_counter() - start


def pairs(a, b, runs, warmup=1, show=False):
    """Runs a and b in turn; returns the medians of a, of b and of a/b. With
    show, prints the ratio of each pair."""
    for _ in range(warmup):
        wall(a)
        wall(b)
    ta, tb = [], []
    for _ in range(runs):
        ta.append(wall(a))
        tb.append(wall(b))
    ratios = [x / y for x, y in zip(ta, tb)]
    if show:
        print("pair ratios:", " ".join(f"{r:.3f}" for r in ratios))
    return statistics.median(ta), statistics.median(tb), statistics.median(ratios)


def peak_kib(cmd):
    """Peak resident memory of a command in KiB, as /usr/bin/time -v reports it."""
    r = subprocess.run(["/usr/bin/time", "-v", "/bin/sh", "-c", cmd], stderr=subprocess.PIPE, text=True,
                       check=True)
    for line in r.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    sys.exit("no memory figure from /usr/bin/time")
