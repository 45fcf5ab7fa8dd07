"""What the benchmark scripts share: their command-line options, the
processor they pin themselves and the programs they start to, building the
programs by target, timing whole runs on the clock (checked against the
bytes each must write), sampling output rates, the programs measured in
turn within each round, and one way of printing: each result on a line of
its own as it is measured, then the closing tables, which also go to a
results file in bench/results/ headed by when, where, by which command and
from which commit they were measured."""

import argparse
import datetime
import glob
import math
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESULTS = os.path.join(ROOT, "bench", "results")

# The builds that a script can measure: preset, label, and what it is. A
# preset's build folder is build/NAME, as CMakePresets.json keeps it.
BUILDS = [("release", "GCC", "release preset: GCC"),
          ("clang", "clang", "clang preset: clang, the paths of systems other than Linux"),
          ("i386", "GCC 32-bit", "i386 preset: 32-bit x86, GCC"),
          ("i386-clang", "clang 32-bit", "i386-clang preset: 32-bit x86, clang, the paths of systems other than "
                                         "Linux")]

# The processors the script may run on; the one it pins itself and the
# programs it starts to (set by pin()), which they inherit; and READER, that
# of a pipe's reader, where the script asks for one.
ALL = os.sched_getaffinity(0)
PIN = None
READER = None
PINNED = None
LOAD_AT_START = None
STARTED = datetime.datetime.now(datetime.timezone.utc)


# A script stopped by kill or by its terminal's hangup ends as on an
# interrupt, through SystemExit, so that each measurement kills the program
# it started: left behind, a program sampled would go on writing.
def _stop(signum, frame):
    sys.exit(128 + signum)


signal.signal(signal.SIGTERM, _stop)
signal.signal(signal.SIGHUP, _stop)


def say(text=""):
    print(text, flush=True)


def plural(count, word):
    """'1 round', '5 rounds'."""
    return f"{count} {word if count == 1 else word + 's'}"


def arguments(doc, what_runs, quick, builds):
    """The options that every script takes: --help (the script's own
    description), --runs, --quick, --cpu and --build. A script adds its
    own."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, metavar="N", help=what_runs)
    parser.add_argument("--quick", action="store_true", help=quick)
    parser.add_argument("--cpu", type=int, metavar="N",
                        help="the processor to pin the measured programs to (default: the one that was idle the "
                             "longest over the first second)")
    parser.add_argument("--build", action="append", choices=[b[0] for b in BUILDS], help=builds)
    return parser


def rounds(parser, args, default):
    """The rounds of --runs, at least 1; one with --quick."""
    if args.runs is not None and args.runs < 1:
        parser.error("--runs must be at least 1")
    return args.runs if args.runs is not None else 1 if args.quick else default


def _idle_times():
    """Each processor's idle and waiting time so far, in clock ticks, from
    /proc/stat (Linux)."""
    idle = {}
    with open("/proc/stat") as f:
        for line in f:
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit():
                idle[int(name[3:])] = int(fields[3]) + int(fields[4])
    return idle


def machine_load():
    """The load averages over 1, 5 and 15 minutes, as uptime gives them,
    and the processor count."""
    with open("/proc/loadavg") as f:
        one, five, fifteen = f.read().split()[:3]
    return f"load average {one}, {five}, {fifteen} on {os.cpu_count()} processors"


def pin(parser, args, reader=False):
    """Pins the script to the processor of --cpu, or else to the one that
    was idle the longest over one second, and says which and how loaded
    the machine is. With `reader`, also picks the processor of pipes'
    readers: that of --reader-cpu, or else the quietest of the others."""
    global PIN, READER, PINNED, LOAD_AT_START
    LOAD_AT_START = machine_load()
    chosen = {"--cpu": args.cpu}
    if reader:
        chosen["--reader-cpu"] = args.reader_cpu
    for option, cpu in chosen.items():
        if cpu is not None and cpu not in ALL:
            parser.error(f"{option} must be one of the processors this script may run on: "
                         f"{', '.join(map(str, sorted(ALL)))}")
    if reader and (len(ALL) < 2 or args.cpu is not None and args.cpu == args.reader_cpu):
        parser.error("a pipe's writer and its reader need a processor each")
    why = {}
    if None in chosen.values():
        before = _idle_times()
        time.sleep(1)
        after = _idle_times()
        hz = os.sysconf("SC_CLK_TCK")
        idle = {c: (after.get(c, 0) - before.get(c, 0)) / hz for c in ALL}
    for option, cpu in chosen.items():
        if cpu is None:
            # The highest-numbered among the quietest, which the scheduler
            # tends to leave alone.
            cpu = max((c for c in ALL if c not in chosen.values()), key=lambda c: (idle[c], c))
            why[option] = f"the quietest over one second: idle {idle[cpu]:.2f} s of it"
        else:
            why[option] = f"chosen with {option}"
        chosen[option] = cpu
    PIN = chosen["--cpu"]
    PINNED = f"processor {PIN} ({why['--cpu']})"
    if reader:
        READER = chosen["--reader-cpu"]
        PINNED += f", and the readers of pipes on processor {READER} ({why['--reader-cpu']})"
    os.sched_setaffinity(0, {PIN})
    say(f"the script and the programs it starts run on {PINNED}; {LOAD_AT_START}")
    if on_processor(os.getpid()) is None:
        say("this kernel does not count each program's time on the processor (/proc/PID/sched), so rates are "
            "per second on the clock")


def folder_of(preset):
    return os.path.join(ROOT, "build", preset)


def configured(preset):
    return os.path.exists(os.path.join(folder_of(preset), "CMakeCache.txt"))


def build(preset, targets):
    """Configures the preset's build folder and builds the given targets in
    it, so that the figures are for the current code; returns the folder.
    The build runs on every processor the script was started on, before
    any is pinned."""
    folder = folder_of(preset)
    cmds = [["cmake", "--preset", preset], ["cmake", "--build", os.path.relpath(folder, ROOT), "--target", *targets]]
    say(f"building {', '.join(targets)} ({'; '.join(' '.join(c[:4]) for c in cmds)})")
    for cmd in cmds:
        r = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            sys.exit(r.stdout + f"\nbuild failed: {' '.join(cmd)}")
    return folder


def compiler_of(folder):
    """The first line of --version of the C++ compiler that built a build
    folder: the one its CMakeCache.txt names or, when a toolchain file chose
    it (the 32-bit builds), the one CMake recorded when it found it."""
    compiler = None
    try:
        with open(os.path.join(folder, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    compiler = line.split("=", 1)[1].strip()
                    break
    except OSError:
        pass
    if not compiler:
        for found in sorted(glob.glob(os.path.join(folder, "CMakeFiles", "*", "CMakeCXXCompiler.cmake"))):
            with open(found) as f:
                m = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', f.read(), re.M)
            if m:
                compiler = m.group(1)
    if not compiler:
        return "compiler unknown"
    try:
        r = subprocess.run([compiler, "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except OSError:
        return compiler
    return r.stdout.splitlines()[0] if r.stdout else compiler


class Command:
    """A program to measure: its arguments; the environment variables to
    set, or to remove where the value is None; the file its standard input
    comes from (default /dev/null); the arguments of a reader that its
    output goes to through a pipe (default: /dev/null); and the bytes it
    must write, which a whole run is checked against."""

    def __init__(self, cmd, env=None, stdin=None, reader=None, expect=None):
        self.cmd, self.stdin, self.reader, self.expect = cmd, stdin, reader, expect
        self.env = None
        if env:
            self.env = dict(os.environ)
            for name, value in env.items():
                if value is None:
                    self.env.pop(name, None)
                else:
                    self.env[name] = value

    def text(self):
        return shlex.join(self.cmd) + (f" | {shlex.join(self.reader)}" if self.reader else "")


def written(pid):
    """Bytes that process pid has written so far (Linux's /proc/PID/io),
    readable until the process is reaped."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    sys.exit(f"no write count for process {pid}")


def _pinned_to(cpu):
    return lambda: os.sched_setaffinity(0, {cpu})


def wall(c):
    """Seconds that a program takes, from its start to its end and, into a
    pipe, to the end of its reader, which runs on READER. The program's
    byte count is read after it has ended and before it is reaped, and
    checked against the bytes it must write."""
    stdin = open(c.stdin, "rb") if c.stdin else subprocess.DEVNULL
    processes = []
    try:
        start = time.perf_counter()
        out = subprocess.DEVNULL
        if c.reader:
            r, out = os.pipe()
            try:
                processes.append(subprocess.Popen(c.reader, stdin=r, stdout=subprocess.DEVNULL,
                                                  preexec_fn=_pinned_to(READER)))
            finally:
                os.close(r)
        try:
            p = subprocess.Popen(c.cmd, stdin=stdin, stdout=out, env=c.env)
            processes.insert(0, p)
        finally:
            if c.reader:
                os.close(out)
        os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
        got = written(p.pid)
        for q in processes:
            q.wait()
        seconds = time.perf_counter() - start
    finally:
        for q in processes:
            if q.poll() is None:
                q.kill()
                q.wait()
        if c.stdin:
            stdin.close()
    if any(q.returncode != 0 for q in processes):
        sys.exit(f"{c.text()} ended with status {', '.join(str(q.returncode) for q in processes)}")
    if c.expect is not None and got != c.expect:
        sys.exit(f"{c.text()} wrote {got} bytes where {c.expect} were expected")
    return seconds


def on_processor(pid):
    """Seconds that process pid has run on a processor so far, from the
    scheduler's own count (se.sum_exec_runtime in Linux's /proc/PID/sched,
    in milliseconds); None where the kernel gives no such file."""
    try:
        with open(f"/proc/{pid}/sched") as f:
            for line in f:
                if line.startswith("se.sum_exec_runtime"):
                    return float(line.split(":")[1]) / 1000
    except OSError:
        pass
    return None


def rate(c, seconds, settle=0.2, started=1 << 20):
    """Bytes a second that a program writes to /dev/null over `seconds`,
    from `settle` seconds after its start or, when it takes longer to get
    going (the header of a large count takes a 32-bit build a quarter of a
    second), from when it has written `started` bytes; then it is killed.
    The seconds are those it ran on its processor, so that a sample in
    which the processor also ran other programs neither flatters nor wrongs
    it; where the kernel does not count them, the seconds on the clock.
    Returns the rate and the share of the sample's time that the program
    ran (None without the count)."""
    p = subprocess.Popen(c.cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=c.env)
    try:
        time.sleep(settle)
        deadline = time.perf_counter() + 10
        while written(p.pid) < started and p.poll() is None and time.perf_counter() < deadline:
            time.sleep(0.01)
        start_bytes, start, start_ran = written(p.pid), time.perf_counter(), on_processor(p.pid)
        time.sleep(seconds)
        end_bytes, end, end_ran = written(p.pid), time.perf_counter(), on_processor(p.pid)
    finally:
        p.kill()
        p.wait()
    if p.returncode not in (0, -9):
        sys.exit(f"{c.text()} ended with status {p.returncode} before it was measured")
    if start_ran is None or end_ran is None or end_ran <= start_ran:
        return (end_bytes - start_bytes) / (end - start), None
    return (end_bytes - start_bytes) / (end_ran - start_ran), (end_ran - start_ran) / (end - start)


def in_turn(label, commands, rounds, seconds=None, warmup=0):
    """Measures several commands (name -> Command) in turn within each
    round, rounds times after warmup rounds: with `seconds`, the output
    rate of each (bytes a second, from a sample that long); without, the
    seconds each takes, start to end. Each round begins one command further
    on, so that none always comes first. Returns a dict from each name to
    its figures, one a round; each round is said as it is taken when there
    is more than one, with the least share of a sample that a program ran
    on its processor."""
    names = list(commands)

    def measure(name):
        return (wall(commands[name]), None) if seconds is None else rate(commands[name], seconds)

    for i in range(warmup):
        say(f"  {label}: warm-up")
        for name in names:
            measure(name)
    taken = {name: [] for name in names}
    for i in range(rounds):
        start = i % len(names)
        shares = []
        for name in names[start:] + names[:start]:
            figure, share = measure(name)
            taken[name].append(figure)
            if share is not None:
                shares.append(share)
        figures = (f"{name} {taken[name][-1] / 1e9:.2f} GB/s" if seconds is not None else
                   f"{name} {taken[name][-1]:.3f} s" for name in names)
        ran = f"; ran at least {min(shares):.0%} of each sample" if shares else ""
        if rounds > 1:
            say(f"  {label}: round {i + 1} of {rounds}: " + ", ".join(figures) + ran)
    return taken


def median_ratio(a, b):
    """The median of the rounds' ratios a[i] / b[i]."""
    return statistics.median(x / y for x, y in zip(a, b))


def peak_kib(c, seconds=1):
    """The peak resident memory in KiB of a program run for at most
    `seconds`, as /usr/bin/time reports it for timeout and the program
    under it. Between the script and the program stand two small programs,
    since a process starts with the peak of the one it was forked from."""
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "timeout", str(seconds), *c.cmd], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=c.env)
    if r.returncode not in (0, 124):
        sys.exit(f"{c.text()} ended with status {r.returncode}:\n{r.stderr}")
    return int(r.stderr.split()[-1])


def _numeric(cells, i):
    return all(r[i] in ("", "-") or r[i].replace(".", "", 1).replace("-", "", 1).isdigit() for r in cells)


def table(headers, rows):
    """Lines of an aligned table: a header, then the rows. A column whose
    cells are all numbers or empty is aligned right, any other left."""
    cells = [[str(c) for c in r] for r in rows]
    widths = [max([len(h)] + [len(r[i]) for r in cells]) for i, h in enumerate(headers)]
    right = [_numeric(cells, i) for i in range(len(headers))]

    def line(values):
        return "  ".join(v.rjust(w) if r else v.ljust(w) for v, w, r in zip(values, widths, right)).rstrip()

    return [line(headers)] + [line(r) for r in cells]


def _markdown(text):
    """Text as Markdown shows it as it is: its vertical bars, as in a
    shell's pipeline, escaped."""
    return text.replace("|", "\\|")


def markdown_table(headers, rows):
    """The same table in Markdown, numbers aligned right."""
    cells = [[str(c) for c in r] for r in rows]

    def line(values):
        return "| " + " | ".join(_markdown(v) for v in values) + " |"

    rule = ["---:" if _numeric(cells, i) else "---" for i in range(len(headers))]
    return [line(headers), "| " + " | ".join(rule) + " |"] + [line(r) for r in cells]


# The closing tables and their notes, as they were printed, for the results
# file: ("table", title, headers, rows) or ("text", text).
_closing = []


def closing_table(headers, rows, title=None):
    """Prints one of the closing tables, after a blank line and its title,
    and keeps it for the results file."""
    say()
    if title:
        say(title)
    for line in table(headers, rows):
        say(line)
    _closing.append(("table", title, headers, rows))


def closing_text(text):
    """Prints a line that goes with the closing tables, and keeps it for the
    results file."""
    say(text)
    _closing.append(("text", text))


def tree_state(root=ROOT):
    """The commit of the tree at root and whether it has uncommitted
    changes, the results files and ignored files aside."""
    r = subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True)
    if r.returncode != 0:
        return "not a git tree"
    commit = r.stdout.strip()
    r = subprocess.run(["git", "-C", root, "status", "--porcelain", "--", ".", ":(exclude)bench/results"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    changed = [line[3:] for line in r.stdout.splitlines()]
    if not changed:
        return f"commit {commit}, with no uncommitted changes"
    shown = ", ".join(changed[:8]) + (", ..." if len(changed) > 8 else "")
    return f"commit {commit}, with uncommitted changes to {plural(len(changed), 'file')} ({shown})"


# The tree as it stood when the script started, before it built anything:
# what the figures are of, whatever changes while it measures.
TREE_AT_START = tree_state()


def _machine():
    """The processor's model, the processor count, the memory and the
    kernel, from Linux's /proc and uname."""
    model = "processor model unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith(("model name", "Processor", "cpu model")):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "memory unknown"
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = f"{int(line.split()[1]) / 1024 ** 2:.1f} GiB of memory"
    except OSError:
        pass
    u = os.uname()
    return f"{model}, {os.cpu_count()} processors, {memory}, {u.sysname} {u.release} ({u.version}, {u.machine})"


def _duration(seconds):
    """'45 s', '12 min 5 s', '2 h 3 min'."""
    seconds = round(seconds)
    if seconds < 60:
        return f"{seconds} s"
    if seconds < 3600:
        return f"{seconds // 60} min {seconds % 60} s"
    return f"{seconds // 3600} h {seconds % 3600 // 60} min"


def write_results(name, title, details, quick):
    """Writes the closing tables, as printed, to bench/results/NAME.md
    (NAME-quick.md with --quick), over the file of an earlier run of the
    same kind: headed by the title, the date and time (UTC), the machine,
    the exact command line, the commit of the tree, where the programs were
    pinned, and the load average at the start and at the end, then the
    lines of `details` (the builds, ...)."""
    os.makedirs(RESULTS, exist_ok=True)
    path = os.path.join(RESULTS, name + ("-quick" if quick else "") + ".md")
    ended = datetime.datetime.now(datetime.timezone.utc)
    lines = [f"# {title}" + (" (quick)" if quick else ""), "",
             f"- Measured: {STARTED:%Y-%m-%d %H:%M} UTC, in {_duration((ended - STARTED).total_seconds())}",
             f"- Machine: {_machine()}",
             f"- Command: `{shlex.join([os.path.relpath(os.path.abspath(sys.argv[0]), ROOT)] + sys.argv[1:])}` "
             "(from the top of the tree)",
             f"- Tree: {TREE_AT_START}",
             f"- Pinned: {PINNED}",
             f"- At the start: {LOAD_AT_START}; at the end: {machine_load()}"]
    lines += [f"- {d}" for d in details]
    for kind, *content in _closing:
        if kind == "text":
            lines += ["", content[0]]
        else:
            title, headers, rows = content
            lines += [""] + ([f"**{_markdown(title)}**", ""] if title else []) + markdown_table(headers, rows)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    say(f"results written to {os.path.relpath(path, ROOT)}")


def number(value):
    """A figure as the tables print it: four significant digits, and no
    decimals from 1000 up."""
    if value == 0:
        return "0"
    return f"{value:.{max(0, 3 - math.floor(math.log10(abs(value))))}f}"


class Goal:
    """A bound on a ratio (or, for a figure alone, on the figure)."""

    def __init__(self, limit, text=None):
        self.limit = limit
        self.text = text or f"<= {limit:g}"

    def met(self, value):
        return "yes" if value <= self.limit else "NO"


class Results:
    """The results of one script, in the order they are measured, each held
    to its goal: a comparison has the measured program's figure, the
    program it is measured against and that one's figure, and their ratio;
    a figure alone has its goal for itself. Each is said as it is added;
    table() prints them all as a closing table."""

    def __init__(self, subject):
        self.subject = subject
        self.rows = []

    def compare(self, what, unit, mine, other_name, other, ratio, goal):
        met = goal.met(ratio)
        self.rows.append((what, unit, number(mine), other_name, number(other), number(ratio), goal.text, met))
        say(f"  -> {what}: {self.subject} {number(mine)} {unit}, {other_name} {number(other)} {unit}, "
            f"ratio {number(ratio)} (goal {goal.text}: {met})")

    def figure(self, what, unit, value, goal):
        met = goal.met(value)
        self.rows.append((what, unit, number(value), "", "", "", goal.text, met))
        say(f"  -> {what}: {self.subject} {number(value)} {unit} (goal {goal.text}: {met})")

    def table(self, note, title=None):
        closing_table(["measurement", "unit", self.subject, "against", "its figure", "ratio", "goal", "met"],
                      self.rows, title)
        closing_text(note)
        missed = sum(1 for r in self.rows if r[-1] == "NO")
        closing_text(f"goals met: {len(self.rows) - missed} of {len(self.rows)}" +
                     ("" if missed == 0 else f"; {missed} NOT met"))
        say(f"at the end: {machine_load()}")
