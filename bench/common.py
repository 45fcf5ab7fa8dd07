"""Timing helpers for the benchmark scripts: whole processes on the wall
clock, run in alternating pairs so that a drift in machine speed hits both
sides, and output rates read from the kernel's count of bytes written."""

import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR", os.path.join(ROOT, "build", "release"))

# The processor that the measured programs run on when they write to
# /dev/null: the last one, which the scheduler tends to leave quiet. The
# script pins itself there, and its children inherit it; the programs of a
# pipeline run wherever the scheduler puts them, so that both ends can run at
# once.
ALL = os.sched_getaffinity(0)
PIN = max(ALL)
os.sched_setaffinity(0, {PIN})

def say(text):
    print(text, flush=True)


def build():
    """Builds the release tree, so that the figures are for the current code."""
    say(f"building {BUILD} (cmake --preset release; cmake --build --preset release)")
    for cmd in (["cmake", "--preset", "release"], ["cmake", "--build", "--preset", "release"]):
        r = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            sys.exit(r.stdout + f"\nbuild failed: {' '.join(cmd)}")
    say(f"measured programs run on processor {PIN} when they write to /dev/null")


def binary(*parts):
    return os.path.join(BUILD, *parts)


def wall(cmd):
    """Seconds that one command takes, start to end. A list is started
    directly, on the pinned processor, with its output thrown away; a string
    is a shell command line (for pipelines and redirections), free to run on
    any processor."""
    if isinstance(cmd, list):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start
    os.sched_setaffinity(0, ALL)
    try:
        start = time.perf_counter()
        subprocess.run(cmd, shell=True, check=True, executable="/bin/sh")
        return time.perf_counter() - start
    finally:
        os.sched_setaffinity(0, {PIN})


def pairs(label, a, b, runs, warmup=1):
    """Runs a and b in turn, runs times after warmup rounds, saying each run
    as it is taken; returns the medians of a, of b and of a/b."""
    for i in range(warmup):
        say(f"  {label}: warm-up")
        wall(a)
        wall(b)
    ta, tb = [], []
    for i in range(runs):
        ta.append(wall(a))
        tb.append(wall(b))
        say(f"  {label}: run {i + 1} of {runs}: {ta[-1]:.3f} s and {tb[-1]:.3f} s ({ta[-1] / tb[-1]:.3f})")
    return statistics.median(ta), statistics.median(tb), statistics.median(x / y for x, y in zip(ta, tb))


def written(pid):
    """Bytes that process pid has written so far (Linux's /proc/PID/io)."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    sys.exit(f"no write count for process {pid}")


def rate(cmd, seconds, settle=0.2):
    """Bytes a second that cmd writes to /dev/null over `seconds`, after
    `settle` seconds from its start; then the command is killed."""
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        start_bytes, start = written(p.pid), time.perf_counter()
        time.sleep(seconds)
        end_bytes, end = written(p.pid), time.perf_counter()
    finally:
        p.kill()
        p.wait()
    return (end_bytes - start_bytes) / (end - start)


def peak_kib(cmd):
    """Peak resident memory of a shell command in KiB, as /usr/bin/time -v
    reports it (for a pipeline or a command under timeout: its largest
    process)."""
    r = subprocess.run(["/usr/bin/time", "-v", "/bin/sh", "-c", cmd], stderr=subprocess.PIPE, text=True)
    for line in r.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    sys.exit("no memory figure from /usr/bin/time:\n" + r.stderr)
