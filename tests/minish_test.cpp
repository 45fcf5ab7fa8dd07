// The command runner, black-box: input bytes in; standard output, standard
// error and exit status out. Commands come from a private PATH of small
// scripts.

#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using harness::Err;
using harness::exited;
using harness::Input;
using harness::Out;

namespace
{

std::string fixtures; // the private PATH

const char *const SCRIPTS[][3] = {
    {"hello", "#!/bin/sh\necho hello\n", "755"},
    {"status3", "#!/bin/sh\nexit 3\n", "755"},
    {"killself", "#!/bin/sh\nkill -9 $$\n", "755"},
    {"noexec", "#!/bin/sh\necho never\n", "644"},
    {"noshebang", "echo no shebang\n", "755"},
    {"readstdin", "#!/bin/sh\nif read line; then echo \"got $line\"; else echo EOF; fi\n", "755"},
    {"sleeper", "#!/bin/sh\necho started\n/bin/sleep 30\n", "755"},
    {"mark", "#!/bin/sh\nprintf x\n", "755"},
    {"fds", "#!/bin/sh\nexec /bin/ls -l /proc/self/fd\n", "755"},
    {"waitinput", "#!/bin/sh\necho \"running $$\"\nread line\n", "755"},
    {"preloads", "#!/bin/sh\necho \"preloads [$LD_PRELOAD]\"\n", "755"},
};

class MinishEnv : public testing::Environment
{
  public:
    void SetUp() override
    {
        fixtures = harness::make_temp_dir();
        for (const auto &s : SCRIPTS)
            harness::write_file(fixtures + "/" + s[0], s[1], static_cast<mode_t>(strtol(s[2], nullptr, 8)));
    }
    void TearDown() override { harness::remove_dir(fixtures); }
};
const auto *const env_registered = testing::AddGlobalTestEnvironment(new MinishEnv);

// The runner's environment: the private PATH, the C locale, and whatever
// sanitizer settings the test itself was given.
std::vector<std::string> runner_env(const std::vector<std::string> &extra = {})
{
    std::vector<std::string> env = {"PATH=" + fixtures, "LC_ALL=C"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        std::string prefix = std::string(name) + "=";
        bool given = std::any_of(extra.begin(), extra.end(),
                                 [&](const std::string &e) { return e.rfind(prefix, 0) == 0; });
        if (const char *v = getenv(name); v != nullptr && !given)
            env.push_back(prefix + v);
    }
    return env;
}

// The runner in its environment, runner_env(extra); its input, where its
// output goes and its limits as `run` says.
harness::Run runner(harness::Run run, const std::vector<std::string> &extra = {})
{
    run.path = MINISH_BIN;
    run.argv = {MINISH_BIN};
    run.env = runner_env(extra);
    run.name = "the runner";
    return run;
}

harness::Result minish(const std::string &input, Input kind, const std::vector<std::string> &extra = {})
{
    return harness::run(runner({.input = input, .in = kind}, extra));
}

// The most input that the runner takes in one read: a longer line is run
// in pieces of this size.
constexpr size_t PIECE = 4095;

// The longest report, its newline included, as the manual page states it.
constexpr size_t REPORT_MAX = 4095;

// The report of a child that cannot run `line`: cut, as every report is, so
// that it is at most REPORT_MAX bytes with its error text and newline.
std::string cannot(const std::string &line, int err = ENOENT)
{
    std::string suffix = std::string(":") + strerror(err) + "\n";
    std::string msg = "couldn't execute: " + line;
    if (msg.size() + suffix.size() > REPORT_MAX)
        msg.resize(REPORT_MAX - suffix.size());
    return msg + suffix;
}

struct Case {
    const char *what;
    std::string input, out, err;
};

// With standard output a file, the prompts sit in the runner's buffer until
// it exits. A child that cannot execute writes its own copy of that buffer
// before its report; a child that executes drops its copy.
const std::string LONG(5000, 'a'), MAX(PIECE, 'a');
const Case CASES[] = {
    {"end of input at once leaves one prompt", "", "%", ""},
    {"a command runs and its output comes first", "hello\n", "hello\n%%", ""},
    {"a missing command reports; its child flushes the prompt", "nosuch\n", "%%%", cannot("nosuch")},
    {"an empty line is an empty name", "\n", "%%%", cannot("")},
    {"blanks are part of the name", "hello world\n", "%%%", cannot("hello world")},
    {"a last line without newline runs whole", "hello", "hello\n%%", ""},
    {"every line runs once after a failed one", "nosuch\nhello\n", "%hello\n%%%", cannot("nosuch")},
    {"a failure then a path runs the path once", "nosuch\n/bin/echo\n", "%\n%%%", cannot("nosuch")},
    {"a NUL byte ends the line", std::string("hello\0junk\n", 11), "hello\n%%", ""},
    {"a leading NUL byte gives an empty name", std::string("\0hello\n", 7), "%%%", cannot("")},
    {"a name with a slash is a path", "/bin/true\n", "%%", ""},
    {"exit statuses and signals go unreported", "status3\nkillself\n", "%%%", ""},
    {"a file without execute permission", "noexec\n", "%%%", cannot("noexec", EACCES)},
    {"a folder's name is refused as not executable", "/\n", "%%%", cannot("/", EACCES)},
    {"a script without #! runs under the shell", "noshebang\n", "no shebang\n%%", ""},
    {"an overlong line runs as pieces of the most that one read takes", LONG + "\n", "%%%%%%",
     cannot(LONG.substr(0, PIECE), ENAMETOOLONG) + cannot(LONG.substr(PIECE), ENAMETOOLONG)},
    {"a line of the most that one read takes, and its newline: then an empty command", MAX + "\n", "%%%%%%",
     cannot(MAX, ENAMETOOLONG) + cannot("")},
};

TEST(Minish, TableOfInputsThroughPipeAndFile)
{
    for (const Case &c : CASES) {
        for (Input kind : {Input::Pipe, Input::File}) {
            SCOPED_TRACE(std::string(c.what) + (kind == Input::Pipe ? " (pipe)" : " (file)"));
            auto r = minish(c.input, kind);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_TRUE(exited(r, 0));
        }
    }
}

// The runner reads ahead from a file, so a command reading the same
// standard input finds nothing left of it.
TEST(Minish, CommandReadingStdinSeesNothingTheRunnerReadAhead)
{
    auto r = minish("readstdin\nhello\n", Input::File);
    EXPECT_EQ(r.out, "EOF\nhello\n%%%");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(exited(r, 0));
}

// A command gets the runner's standard input, output and error as they are,
// and nothing else: none of the runner's own descriptors. The command lists
// its descriptors and their targets; the listing's own, on the directory it
// lists, is left out.
TEST(Minish, CommandsGetTheThreeStandardDescriptorsAndNoOther)
{
    for (Input kind : {Input::Pipe, Input::File}) {
        SCOPED_TRACE(kind == Input::Pipe ? "pipe" : "file");
        auto r = minish("fds\n", kind);
        std::string fds; // "descriptor -> last part of its target", a line each
        for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
            std::string line = r.out.substr(at, nl - at);
            size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos)
                continue;
            size_t name_at = line.rfind(' ', arrow - 1) + 1;
            std::string name = line.substr(name_at, arrow - name_at), target = line.substr(arrow + 4);
            if (target.rfind("/proc/", 0) == 0 && target.size() > 9 &&
                target.substr(target.size() - 3) == "/fd")
                continue;
            fds += name + " -> " +
                   (target.rfind("pipe:", 0) == 0 ? "pipe" : target.substr(target.rfind('/') + 1)) + "\n";
        }
        EXPECT_EQ(fds,
                  std::string(kind == Input::File ? "0 -> in\n" : "0 -> pipe\n") + "1 -> out\n2 -> err\n")
            << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exited(r, 0));
    }
}

// Many lines from a regular file: the shared offset must never move back.
TEST(Minish, ManyFailuresFromAFileRunEachLineOnce)
{
    std::string input, want_err;
    for (int i = 0; i < 300; i++) {
        input += i % 3 == 0 ? "mark\n" : "nosuch" + std::to_string(i) + "\n";
        if (i % 3 != 0)
            want_err += cannot("nosuch" + std::to_string(i));
    }
    auto r = minish(input, Input::File);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'x'), 100);
    EXPECT_EQ(r.err, want_err);
    EXPECT_TRUE(exited(r, 0));
}

// The runner's environment with the fault library preloaded to make `fault`
// fail. AddressSanitizer wants to be the first library loaded, so a
// sanitizer build is told to accept the one loaded before it.
std::vector<std::string> fault_env(const char *fault)
{
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    return {std::string("LD_PRELOAD=") + FAULT_LIB, std::string("FAULT_INJECT=") + fault,
            "ASAN_OPTIONS=verify_asan_link_order=0:" + asan};
}

TEST(Minish, FailingServicesReportAndExitWithStatusOne)
{
    const struct {
        const char *fault, *input, *out; // out: nullptr when it refuses every write
        std::string err;
    } cases[] = {
        {"sigaction", "hello\n", "", std::string("signal error:") + strerror(EINVAL) + "\n"},
        {"fork", "hello\n", "%", std::string("fork error:") + strerror(EAGAIN) + "\n"},
        {"waitpid", "/bin/true\n", "%", std::string("waitpid error:") + strerror(ECHILD) + "\n"},
        // The interrupt notice fails on the refusing output and sets errno
        // on its way; the report must still describe the failed call.
        {"fork_interrupted", "hello\n", nullptr, std::string("fork error:") + strerror(EAGAIN) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> env = fault_env(c.fault);
        auto r = c.out != nullptr ? minish(c.input, Input::Pipe, env)
                                  : harness::run(runner({.input = c.input,
                                                         .in = Input::File,
                                                         .out = Out::Given,
                                                         .out_fd = harness::open_file("/dev/full"),
                                                         .seconds = harness::TEST_BUDGET / 8},
                                                        env));
        if (c.out != nullptr) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(exited(r, 1));
    }
}

// The runner starts a command by vfork, with a pipe that tells it whether
// the exec failed; when either cannot be had, it starts the command again
// by fork, and the forked child must still try the command rather than
// report the failure that sent it there as its own: a command on the
// search path runs, and a missing one is reported as missing, before the
// next line runs. The first command is a script, whose shell takes one
// descriptor more to read it.
const Case FORK_FALLBACK_CASES[] = {
    {"a command on the search path runs", "hello\n", "hello\n%%", ""},
    {"a path runs", "/bin/echo\n", "\n%%", ""},
    {"a missing command is reported as missing", "nosuch\n", "%%%", cannot("nosuch")},
    {"a missing command, then a path", "nosuch\n/bin/echo\n", "%\n%%%", cannot("nosuch")},
};

TEST(Minish, WhenVforkFailsTheForkedChildStillTriesTheCommand)
{
    for (const Case &c : FORK_FALLBACK_CASES) {
        SCOPED_TRACE(c.what);
        auto r = minish(c.input, Input::Pipe, fault_env("vfork"));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(exited(r, 0));
    }
}

// The status pipe cannot be made: every pipe fails as when the runner has
// no descriptors to spare, or the runner has only its three standard
// descriptors and one more, too few for a pipe's two ends. The pipe's
// failure must send the command to the fork, not be ignored: a vfork
// child without the pipe could not tell the runner that its exec failed,
// and the report of a missing command would be lost.
TEST(Minish, WhenTheStatusPipeCannotBeMadeTheForkedChildStillTriesTheCommand)
{
    for (bool limit : {false, true}) {
#ifdef PROGRAM_LAUNCHER
        if (limit)
            continue; // the emulator needs descriptors of its own in the runner's process
#endif
        for (const Case &c : FORK_FALLBACK_CASES) {
            if (limit && &c == FORK_FALLBACK_CASES)
                continue; // the script's shell would have no descriptor left to read it
            SCOPED_TRACE(std::string(c.what) + (limit ? ", four descriptors at most" : ", every pipe fails"));
            harness::Run run = runner({.input = c.input, .in = Input::Pipe},
                                      limit ? std::vector<std::string>{} : fault_env("pipe"));
            if (limit)
                run.setup = [] {
                    struct rlimit rl = {4, 4};
                    if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
                        harness::give_up("RLIMIT_NOFILE");
                };
            auto r = harness::run(run);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_TRUE(exited(r, 0));
        }
    }
}

// The fault library is the runner's alone: the commands that the runner
// starts under fault injection must not load it too, where its faults would
// strike them and, in a command of another width than the runner, its
// loader would complain. A command shows what it was given to preload.
TEST(Minish, CommandsDoNotInheritTheFaultLibrary)
{
    // vfork and pipe are the faults under which commands still run.
    for (const char *fault : {"vfork", "pipe", "none"}) {
        SCOPED_TRACE(fault);
        auto r = minish("preloads\n", Input::Pipe, fault_env(fault));
        EXPECT_EQ(r.out, "preloads []\n%%");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exited(r, 0));
    }
}

// A line is looked for along the search path as execlp looks for it, and
// the current folder is no part of that path unless PATH names it: run from
// a folder that holds a program named like a command on PATH and one that
// is nowhere on PATH, the runner runs the command on PATH and reports the
// other. A name with a slash is a path from the current folder, and an
// empty entry of PATH stands for the current folder, in its turn. Each case
// runs both ways of starting a command: when vfork fails, a forked child
// tries again.
TEST(Minish, CommandsComeFromTheSearchPathNotTheCurrentFolder)
{
    const std::string here = harness::make_temp_dir();
    for (const char *name : {"hello", "onlyhere"})
        harness::write_file(here + "/" + name, std::string("#!/bin/sh\necho planted ") + name + "\n", 0755);
    const struct {
        const char *what;
        std::string path, input, out, err; // path: the runner's PATH
    } cases[] = {
        {"the command on PATH, not the current folder's of that name", fixtures, "hello\n", "hello\n%%", ""},
        {"a name that only the current folder holds", fixtures, "onlyhere\n", "%%%", cannot("onlyhere")},
        {"a name with a slash", fixtures, "./onlyhere\n", "planted onlyhere\n%%", ""},
        {"an empty entry of PATH, after the others", fixtures + ":", "onlyhere\n", "planted onlyhere\n%%",
         ""},
        {"an empty entry of PATH, before the others", ":" + fixtures, "hello\n", "planted hello\n%%", ""},
    };
    for (const char *fault : {"no", "vfork"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + fault + " fault");
            harness::Run run =
                runner({.setup =
                            [&here] {
                                if (chdir(here.c_str()) != 0)
                                    harness::give_up(here);
                            },
                        .input = c.input,
                        .in = Input::Pipe},
                       strcmp(fault, "no") == 0 ? std::vector<std::string>{} : fault_env(fault));
            run.env[0] = "PATH=" + c.path;
            auto r = harness::run(run);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_TRUE(exited(r, 0));
        }
    }
    harness::remove_dir(here);
}

// Whether the process has a handler for SIGINT yet, from the mask of the
// signals it catches.
bool catches_sigint(pid_t pid)
{
    std::string caught = harness::proc_field(pid, "SigCgt");
    return !caught.empty() && (strtoull(caught.c_str(), nullptr, 16) >> (SIGINT - 1)) & 1;
}

// Runs `lines` lines of real commands from a file while interrupts aimed at
// the runner alone arrive every `pause_ns`: every line must still run once,
// nothing be reported, and each notice be whole. Returns the notices seen.
size_t interrupt_storm(int lines, long pause_ns)
{
    std::string input;
    for (int i = 0; i < lines; i++)
        input += i % 2 ? "mark\n" : "/bin/true\n";
    harness::Running p = harness::start(runner({.input = input, .in = Input::File}));

    int sent = 0;
    harness::wait_until([&] { return catches_sigint(p.pid) || harness::has_ended(p); },
                        harness::TEST_BUDGET / 8, "the runner to install its SIGINT handler", pause_ns);
    if (!p.ended)
        harness::wait_until(
            [&] {
                if (harness::has_ended(p))
                    return true;
                if (kill(p.pid, SIGINT) == 0)
                    sent++;
                return false;
            },
            harness::TEST_BUDGET / 2,
            "the runner to run " + std::to_string(lines) + " lines under interrupts", pause_ns);
    harness::Result r = harness::finish(p, harness::TEST_BUDGET / 24);
    const std::string &out = r.out;

    EXPECT_TRUE(exited(r, 0));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), lines / 2);
    size_t notices = 0;
    for (size_t at = out.find("interrupt\n%"); at != std::string::npos; at = out.find("interrupt\n%", at + 1))
        notices++;
    EXPECT_GT(sent, 10);
    EXPECT_GE(notices, 1u);
    EXPECT_LE(notices, static_cast<size_t>(sent));
    // Every prompt character is either a regular prompt or ends a notice.
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '%')),
              static_cast<size_t>(lines) + 1 + notices);
    return notices;
}

#ifdef PROGRAM_LAUNCHER
const char NO_STORM[] = "under the emulator, /proc shows the emulator catching SIGINT from its start, "
                        "so the first interrupts could come before the runner's handler";
#endif

TEST(Minish, InterruptStormLosesNoLine)
{
#ifdef PROGRAM_LAUNCHER
    GTEST_SKIP() << NO_STORM;
#endif
    interrupt_storm(200, 300000);
}

// ---- A real terminal ----------------------------------------------------

// What a session on a terminal, or through a pipe, shows at most.
constexpr size_t SESSION_MAX = 65536;

// Reads from the runner's terminal, or a pipe, until `want` has appeared in
// what was read since `from`. Not finding it fails the test, saying what was
// awaited and what came instead: within `seconds`, before the other end is
// closed, or before far more than a session shows has come.
bool expect_text(int fd, std::string &seen, size_t from, const std::string &want,
                 double seconds = harness::TEST_BUDGET / 24)
{
    const std::string what = testing::PrintToString(want) + " from the runner";
    harness::Read end = harness::read_until(
        fd, seen, [&](const std::string &s) { return s.find(want, from) != std::string::npos; }, what,
        seconds, SESSION_MAX);
    if (end == harness::Read::Ended)
        ADD_FAILURE() << "the other end was closed while waiting for " << what << "; "
                      << harness::what_came(seen);
    return end == harness::Read::Enough;
}

TEST(Minish, OnATerminal)
{
    harness::Running p = harness::start(runner({.terminal = true}));
    const int tty = p.terminal;
    std::string seen;

    // The prompt is visible before any input.
    expect_text(tty, seen, 0, "%");

    // The interrupt key at the prompt: a notice, and the runner reads on.
    size_t mark = seen.size();
    EXPECT_EQ(write(tty, "\x03", 1), 1);
    expect_text(tty, seen, mark, "interrupt\r\n%");
    mark = seen.size();
    EXPECT_EQ(write(tty, "hello\n", 6), 6);
    expect_text(tty, seen, mark, "hello\r\n%");

    // The interrupt key ends a running command but not the runner: the
    // notice, then the regular prompt. The script's shell holds an interrupt
    // that comes before it has started its sleep, so the key is pressed
    // again, every 0.2 s, until the command has ended.
    mark = seen.size();
    EXPECT_EQ(write(tty, "sleeper\n", 8), 8);
    expect_text(tty, seen, mark, "started");
    mark = seen.size();
    const std::string notice_and_prompt = "interrupt\r\n%%";
    auto command_ended = [&](const std::string &s) {
        return s.find(notice_and_prompt, mark) != std::string::npos;
    };
    harness::Read last = harness::Read::TimeUp;
    bool ended = harness::wait_until(
        [&] {
            last = harness::read_until(tty, seen, command_ended,
                                       testing::PrintToString(notice_and_prompt) + " from the runner", 0,
                                       SESSION_MAX, true);
            if (last != harness::Read::TimeUp)
                return true;
            EXPECT_EQ(write(tty, "\x03", 1), 1);
            return false;
        },
        harness::TEST_BUDGET / 8, "the interrupt key, pressed every 0.2 s, to end the command", 200000000);
    EXPECT_TRUE(ended && last == harness::Read::Enough)
        << "no " << testing::PrintToString(notice_and_prompt) << " from the runner; "
        << harness::what_came(seen.substr(mark));

    // End of input at the prompt ends the runner with status 0.
    EXPECT_EQ(write(tty, "\x04", 1), 1);
    harness::Result r = harness::finish(p, harness::TEST_BUDGET / 24);
    EXPECT_TRUE(exited(r, 0));
}

// ---- Children ------------------------------------------------------------

struct Child {
    pid_t pid;
    char state; // as /proc shows it: Z for a child that has ended unreaped
};

// The children of `parent`, from one scan of /proc. A process that ends
// during the scan is left out.
std::vector<Child> children_of(pid_t parent)
{
    std::vector<Child> children;
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        ADD_FAILURE() << "cannot open /proc: " << strerror(errno);
        return children;
    }
    while (const struct dirent *e = readdir(proc)) {
        if (strspn(e->d_name, "0123456789") != strlen(e->d_name))
            continue;
        pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        std::string ppid = harness::proc_field(pid, "PPid");
        if (ppid.empty() || atoi(ppid.c_str()) != parent)
            continue;
        std::string state = harness::proc_field(pid, "State");
        if (!state.empty())
            children.push_back({pid, state[0]});
    }
    closedir(proc);
    return children;
}

// A line that cannot be executed costs the runner a child that fails to
// execute it, and the runner must wait for that child as for any other. Three
// such lines are followed by a command that says its process id and then
// waits for input from the pipe that the test holds; while it waits, the
// three lines are done and the runner must have that command as its only
// child, with no ended child left unreaped.
TEST(Minish, ChildrenOfLinesThatCannotRunAreReaped)
{
    harness::Running p = harness::start(runner({.in = Input::Held, .out = Out::Held}));
    const std::string lines = "nosuch1\nnosuch2\nnosuch3\nwaitinput\n";
    EXPECT_EQ(write(p.in, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    std::string seen;
    bool running = expect_text(p.out, seen, 0, "\n");
    size_t at = seen.find("running ");
    pid_t command = at == std::string::npos ? -1 : atoi(seen.c_str() + at + 8);
    std::vector<Child> children;
    if (running && command > 0)
        children = children_of(p.pid);
    // The end of the input ends the waiting command, and then the runner.
    harness::Result r = harness::finish(p, harness::TEST_BUDGET / 24);

    ASSERT_TRUE(running && command > 0)
        << "the command on the fourth line did not say it was running: " << seen;
    bool found = false;
    std::string others; // every child but the running command, as "pid (state)"
    for (const Child &c : children) {
        if (c.pid == command)
            found = true;
        else
            others.append(" ").append(std::to_string(c.pid)).append(" (").append(1, c.state).append(")");
    }
    EXPECT_TRUE(found) << "the running command, process " << command
                       << ", is not among the runner's children";
    EXPECT_EQ(others, "") << "the runner's children besides the running command " << command;
    EXPECT_EQ(r.err, cannot("nosuch1") + cannot("nosuch2") + cannot("nosuch3"));
    EXPECT_TRUE(exited(r, 0));
}

} // namespace

// ---- Load -----------------------------------------------------------------

namespace
{

// Random input with no slash anywhere, so that on an empty PATH every piece
// fails: short names of any bytes (NULs among them), empty lines, and lines
// far over a read's PIECE bytes. The seed is fixed so that a failure can be
// replayed.
std::string random_lines(size_t lines, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string input;
    for (size_t i = 0; i < lines; i++) {
        unsigned kind = rng() % 100;
        size_t len = kind < 5 ? 0 : kind < 8 ? 4000 + rng() % 6000 : rng() % 40;
        for (size_t j = 0; j < len; j++) {
            char c;
            do
                c = static_cast<char>(rng() % 256);
            while (c == '/' || c == '\n');
            input += c;
        }
        input += '\n';
    }
    return input;
}

// The pieces that fgets makes of the input: up to a newline or PIECE bytes.
size_t pieces(const std::string &input)
{
    size_t count = 0;
    for (size_t at = 0; at < input.size(); count++) {
        size_t nl = input.find('\n', at);
        size_t end = nl == std::string::npos ? input.size() : nl + 1;
        at = std::min(end, at + PIECE);
    }
    return count;
}

// The prompt characters that reach standard output when every one of
// `failures` pieces fails: the runner's own, each written once, and each
// failing child's copy of those still in the runner's buffer of `bufsize`.
size_t prompts(size_t failures, size_t bufsize)
{
    size_t out = 0, pending = 0;
    auto prompt = [&] {
        if (pending == bufsize) {
            out += pending;
            pending = 0;
        }
        pending++;
    };
    prompt();
    for (size_t i = 0; i < failures; i++) {
        out += pending;
        prompt();
    }
    return out + pending;
}

TEST(MinishLoad, TwentyThousandRandomLinesOneReportEach)
{
#ifdef PROGRAM_LAUNCHER
    GTEST_SKIP() << "under the emulator every failing line costs a child of the emulator, and one run of the "
                    "campaign takes more than its share of the test's time";
#endif
    std::string empty = harness::make_temp_dir();
    std::string input = random_lines(20000, 20261218);
    size_t expected = pieces(input);
    // Standard output is a regular file here, buffered in blocks of its own
    // st_blksize; the harness writes it on the temporary folder.
    struct stat st;
    ASSERT_EQ(stat(empty.c_str(), &st), 0);
    size_t want_prompts = prompts(expected, static_cast<size_t>(st.st_blksize));
    // Room for all the prompts, or for every piece in a report.
    size_t limit = std::max(want_prompts, input.size() + 64 * expected);
    for (Input kind : {Input::Pipe, Input::File}) {
        SCOPED_TRACE(kind == Input::Pipe ? "pipe" : "file");
        // Each of the two runs may take half the test's time: a slow build
        // (the sanitizers on two processors) needs minutes.
        harness::Run on_empty_path =
            runner({.input = input, .in = kind, .max_bytes = limit, .seconds = harness::TEST_BUDGET / 2});
        on_empty_path.env = {"PATH=" + empty};
        auto r = harness::run(on_empty_path);
        ASSERT_TRUE(exited(r, 0));
        size_t reports = 0, at = 0;
        for (size_t nl; (nl = r.err.find('\n', at)) != std::string::npos; at = nl + 1, reports++)
            ASSERT_EQ(r.err.compare(at, 18, "couldn't execute: "), 0) << "report " << reports;
        EXPECT_EQ(at, r.err.size()) << "a report without its newline";
        EXPECT_EQ(reports, expected);
        EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '%')), want_prompts);
        EXPECT_EQ(r.out.find_first_not_of('%'), std::string::npos);
        printf("%zu bytes of input, %zu pieces, %zu reports, %zu prompt characters\n", input.size(), expected,
               reports, r.out.size());
    }
    harness::remove_dir(empty);
}

// What a process holds: its open descriptors (number and target) and its
// virtual and resident sizes in kB.
struct Holdings {
    std::string fds;
    long vm_size = 0, vm_rss = 0;
};

Holdings holdings(pid_t pid)
{
    Holdings h;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 256; fd++) {
        char target[512];
        ssize_t n = readlink((dir + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n >= 0)
            h.fds += std::to_string(fd) + "->" + std::string(target, static_cast<size_t>(n)) + "\n";
    }
    auto kb = [pid](const char *name) {
        std::string value = harness::proc_field(pid, name);
        return value.empty() ? -1L : strtol(value.c_str(), nullptr, 10);
    };
    h.vm_size = kb("VmSize");
    h.vm_rss = kb("VmRSS");
    return h;
}

// The runner under load: its input and its standard error are pipes that
// only the test holds, so nothing else on the machine can take away what
// the test waits for.
struct Load {
    pid_t pid;
    int input;          // the write end, set not to block
    int errors;         // the read end, set not to block
    size_t reports = 0; // lines read from standard error so far
};

// Writes all of data into the runner's input while counting its reports,
// until both the data is taken and `reports` reports have come in all. Fails
// saying what it awaited when the time is up or the runner ends first.
bool pump(Load &load, const std::string &data, size_t reports, double seconds, const std::string &what)
{
    size_t fed = 0;
    bool refused = false, ended = false;
    auto complete = [&] { return fed == data.size() && load.reports >= reports; };
    harness::wait_until(
        [&] {
            ssize_t n;
            while (fed < data.size() && (n = write(load.input, data.data() + fed, data.size() - fed)) > 0)
                fed += static_cast<size_t>(n);
            refused = fed < data.size() && errno != EAGAIN;
            char buf[65536];
            while ((n = read(load.errors, buf, sizeof buf)) > 0)
                load.reports += static_cast<size_t>(std::count(buf, buf + n, '\n'));
            ended = n == 0;
            return complete() || refused || ended;
        },
        seconds, what);
    if (!complete()) {
        const char *how = refused ? "refused its input" : ended ? "ended" : "fell behind";
        ADD_FAILURE() << "the runner " << how << " during " << what << ", after " << fed << " of "
                      << data.size() << " bytes and " << load.reports << " of " << reports << " reports";
    }
    return complete();
}

// Runs the runner, on an empty search path and with `extra` in its
// environment, through `warmup` random lines and then `lines` more, and
// returns what it held after each stretch; `seconds` is for the second.
// Fails the test when the lines do not all get their reports.
bool holdings_across(const std::vector<std::string> &extra, size_t warmup, size_t lines, double seconds,
                     Holdings &start, Holdings &end)
{
    std::string dir = harness::make_temp_dir();
    std::string first = random_lines(warmup, 1), rest = random_lines(lines, 2);
    harness::Run run = runner(
        {.in = Input::Held, .out = Out::Given, .out_fd = harness::open_file("/dev/null"), .err = Err::Held},
        extra);
    run.env[0] = "PATH=" + dir;
    harness::Running p = harness::start(run);
    Load load = {p.pid, p.in, p.err};
    fcntl(load.input, F_SETFL, O_NONBLOCK);
    fcntl(load.errors, F_SETFL, O_NONBLOCK);

    bool loaded = pump(load, first, pieces(first), harness::TEST_BUDGET / 8,
                       "the first " + std::to_string(warmup) + " lines");
    if (loaded) {
        start = holdings(load.pid);
        loaded = pump(load, rest, pieces(first) + pieces(rest), seconds,
                      "the other " + std::to_string(lines) + " lines");
        end = holdings(load.pid);
    }
    // A runner that is still reporting, as one that fell behind is, ends
    // when its reports go nowhere.
    harness::close_fd(p.err);
    harness::Result r = harness::finish(p, harness::TEST_BUDGET / 12);
    harness::remove_dir(dir);
    EXPECT_TRUE(exited(r, 0));
    return loaded;
}

TEST(MinishLoad, DescriptorsAndMemoryDoNotGrow)
{
#ifdef PROGRAM_LAUNCHER
    GTEST_SKIP() << "under the emulator /proc shows the emulator's memory, not the runner's, and its "
                    "descriptors beside the runner's";
#endif
    Holdings start, end;
    ASSERT_TRUE(holdings_across({}, 200, 19800, harness::TEST_BUDGET * 5 / 8, start, end));
    EXPECT_EQ(end.fds, start.fds);
    EXPECT_EQ(end.vm_size, start.vm_size);
    EXPECT_LE(end.vm_rss, start.vm_rss + 64) << "resident kB grew from " << start.vm_rss;
    printf("descriptors %s; VmSize %ld kB -> %ld kB, VmRSS %ld kB -> %ld kB\n",
           end.fds == start.fds ? "unchanged" : "changed", start.vm_size, end.vm_size, start.vm_rss,
           end.vm_rss);
}

// Each line for which vfork fails is started again by fork, and what the
// failed attempt opened must be closed on that path as well: after hundreds
// of such lines the runner holds the descriptors it held before.
TEST(MinishLoad, NoDescriptorIsLostWhenEveryVforkFails)
{
    Holdings start, end;
    ASSERT_TRUE(holdings_across(fault_env("vfork"), 20, 400, harness::TEST_BUDGET / 4, start, end));
    auto count = [](const std::string &fds) { return std::count(fds.begin(), fds.end(), '\n'); };
    EXPECT_EQ(count(end.fds), count(start.fds)) << "open descriptors after the first 20 lines:\n"
                                                << start.fds;
    if (count(end.fds) == count(start.fds)) {
        EXPECT_EQ(end.fds, start.fds);
    }
}

// A long run of real commands with hundreds of interrupts.
TEST(MinishLoad, LongRunWithHundredsOfInterrupts)
{
#ifdef PROGRAM_LAUNCHER
    GTEST_SKIP() << NO_STORM;
#endif
    size_t notices = interrupt_storm(3000, 1000000);
    EXPECT_GE(notices, 200u);
    printf("3000 commands, %zu interrupt notices\n", notices);
}

} // namespace
