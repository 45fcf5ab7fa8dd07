// Running the programs under test as a user would: standard input from a
// pipe, a regular file or a terminal, standard output and error captured
// whole or read while the program runs, and the raw wait status kept for
// exact checks and told in words when a check fails. Every wait has a
// deadline inside the test's time budget and every read a byte limit;
// passing either fails the test with a message that says what was awaited,
// and after a wait has run out the test waits no more.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The seconds after which CTest stops a test, from the tests' build.
#ifndef TEST_TIMEOUT
#error "TEST_TIMEOUT, the seconds that CTest gives each test, comes from the tests' build"
#endif

namespace harness
{

// ---- Wait statuses in words -------------------------------------------

// A signal's name: "SIGSEGV".
inline std::string signal_name(int sig)
{
    static const struct {
        int number;
        const char *name;
    } names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
        {SIGCONT, "SIGCONT"}, {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto &n : names)
        if (n.number == sig)
            return n.name;
    return "signal " + std::to_string(sig);
}

// A wait status in words: "exited 1", "killed by SIGSEGV".
inline std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by " + signal_name(WTERMSIG(status));
    if (WIFSTOPPED(status))
        return "stopped by " + signal_name(WSTOPSIG(status));
    return "ended with the wait status " + std::to_string(status);
}

// What a run gives back.
struct Result {
    std::string out;
    std::string err;
    int status = -1;        // raw wait status
    bool timed_out = false; // a deadline or byte limit was passed: the test has failed
};

// Whether a process ended with exit status `code`, or was killed by `sig`;
// a failure says how it did end.
inline testing::AssertionResult exited(int status, int code)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == code)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it " << describe(status) << ", not exited " << code;
}

inline testing::AssertionResult killed(int status, int sig)
{
    if (WIFSIGNALED(status) && WTERMSIG(status) == sig)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it " << describe(status) << ", not killed by " << signal_name(sig);
}

// The same for a run; one that the test had to stop has failed either way.
inline testing::AssertionResult exited(const Result &r, int code)
{
    if (r.timed_out)
        return testing::AssertionFailure() << "the test had to stop it (" << describe(r.status) << ")";
    return exited(r.status, code);
}

inline testing::AssertionResult killed(const Result &r, int sig)
{
    if (r.timed_out)
        return testing::AssertionFailure() << "the test had to stop it (" << describe(r.status) << ")";
    return killed(r.status, sig);
}

// ---- Outputs compared -------------------------------------------------

// Where two outputs first part, for a failure message: their sizes, the
// line (counted from 1) and the byte of the output (counted from 0) where
// they part, and that line of each. Of a long line only the 40 bytes either
// side of the difference are shown, so that the message stays readable
// whatever the output.
inline std::string first_difference(const std::string &got, const std::string &want)
{
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        at++;
    // Up to `at` the two are the same, so the line starts at the same place
    // in both, and neither has a newline between there and `at`.
    size_t line_start = at == 0 ? 0 : want.rfind('\n', at - 1) + 1;
    const size_t around = 40;
    size_t from = std::max(line_start, at > around ? at - around : 0);
    auto line = [&](const std::string &s) {
        if (line_start >= s.size())
            return std::string("(end)");
        size_t end = std::min(s.find('\n', line_start), s.size());
        size_t to = std::min(end, at + around + 1);
        return (from > line_start ? "..." : "") + s.substr(from, to - from) + (to < end ? "..." : "");
    };
    return "got " + std::to_string(got.size()) + " of " + std::to_string(want.size()) + " bytes; line " +
           std::to_string(
               std::count(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(line_start), '\n') + 1) +
           " differs at byte " + std::to_string(at) + ":\n got:  " + line(got) + "\n want: " + line(want);
}

// Whether the output is the one wanted; if not, where the two first part.
inline testing::AssertionResult same_output(const std::string &got, const std::string &want)
{
    if (got == want)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << first_difference(got, want);
}

// ---- Writes in whole lines --------------------------------------------

// One write to a descriptor, as a record of a program's writes has it.
struct Write {
    size_t asked;
    long took;      // the bytes taken, or -1: it failed
    bool ends_line; // the bytes asked for end with a newline
};

// Whether the writes, up to the first that failed, carry `text` from its
// start in whole lines: each at most `block` bytes of them or one longer
// line alone, each but the last with no room left for one more line, and
// each taken whole. A failure names the first write that is not so.
inline testing::AssertionResult whole_lines_up_to(const std::vector<Write> &writes, const std::string &text,
                                                  size_t block)
{
    size_t at = 0, taken = 0;
    while (taken < writes.size() && writes[taken].took >= 0)
        taken++;
    for (size_t i = 0; i < taken; i++) {
        const Write &w = writes[i];
        auto fails = [&] {
            return testing::AssertionFailure() << "write " << i + 1 << " of " << taken << ", " << w.asked
                                               << " bytes from byte " << at << ": ";
        };
        if (w.asked == 0)
            return fails() << "it asked for nothing";
        if (w.asked > text.size() - at)
            return fails() << "more than the output holds";
        if (static_cast<size_t>(w.took) != w.asked)
            return fails() << "it took " << w.took << ", with nothing injected";
        if (!w.ends_line)
            return fails() << "its bytes end inside a line";
        if (text[at + w.asked - 1] != '\n')
            return fails() << "it ends inside a line of the output";
        auto lines = std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                text.begin() + static_cast<std::ptrdiff_t>(at + w.asked), '\n');
        if (w.asked > block && lines > 1)
            return fails() << "more than " << block << " bytes, and " << lines << " lines";
        const size_t end = at + w.asked, next = text.find('\n', end);
        if (i + 1 < taken && next != std::string::npos && w.asked + (next + 1 - end) <= block)
            return fails() << "the next line, of " << next + 1 - end << " bytes, would have fit";
        at = end;
    }
    return testing::AssertionSuccess();
}

// ---- Time ---------------------------------------------------------------

// All the waits of one test together get four fifths of the time after
// which CTest stops a test without a word; the rest is left for what the
// test does besides waiting. A wait asks for a share of it, not a fixed
// number of seconds, so that every wait grows when a slow build raises
// TEST_TIMEOUT.
constexpr double TEST_BUDGET = TEST_TIMEOUT * 0.8;

inline double seconds_since(const struct timespec &start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// The time left to the running test's waits. It starts at the test's first
// wait; waits outside any test (in a global set-up) share one budget of
// their own. Once one wait has run out of time the test has failed, and its
// later waits get no time at all: a program that hangs fails the test
// within one wait's deadline, not one deadline for every wait that follows.
struct Budget {
    const testing::TestInfo *test = nullptr;
    bool started = false;
    struct timespec start = {};
    bool spent = false; // a wait of this test has run out of time
};

inline Budget &budget()
{
    static Budget b;
    const testing::TestInfo *current = testing::UnitTest::GetInstance()->current_test_info();
    if (!b.started || current != b.test) {
        b = Budget{current, true, {}, false};
        clock_gettime(CLOCK_MONOTONIC, &b.start);
    }
    return b;
}

// How long a wait that asks for `seconds` may take.
inline double allowed(double seconds)
{
    Budget &b = budget();
    if (b.spent)
        return 0;
    return std::max(0.0, std::min(seconds, TEST_BUDGET - seconds_since(b.start)));
}

// The failure message of a wait for `what` that was allowed `seconds` and
// ran out. The first such wait spends what is left of the test's time.
inline std::string ran_out(double seconds, const std::string &what)
{
    Budget &b = budget();
    if (b.spent)
        return "did not wait for " + what + ": an earlier wait of this test ran out of time";
    b.spent = true;
    char text[32];
    snprintf(text, sizeof text, "%.1f s", seconds);
    return std::string("waited ") + text + " for " + what;
}

// Polls `done` every pause_ns until it holds, for at most `seconds`; when
// the time is up, the test fails saying what was awaited.
inline bool wait_until(const std::function<bool()> &done, double seconds, const std::string &what,
                       long pause_ns = 1000000)
{
    struct timespec start, pause = {0, pause_ns};
    clock_gettime(CLOCK_MONOTONIC, &start);
    seconds = allowed(seconds);
    while (!done()) {
        if (seconds_since(start) > seconds) {
            ADD_FAILURE() << ran_out(seconds, what);
            return false;
        }
        nanosleep(&pause, nullptr);
    }
    return true;
}

// ---- Files --------------------------------------------------------------

// The most that a captured stream may hold. Programs that write to a file
// are stopped just past it (RLIMIT_FSIZE), so a runaway writer neither fills
// the disk nor the test's memory.
constexpr size_t OUTPUT_LIMIT = 64 << 20;

// The test cannot go on without what it asked the system for.
[[noreturn]] inline void give_up(const std::string &what)
{
    perror(what.c_str());
    abort();
}

// Reads at most max_bytes of the file; a longer file fails the test.
inline std::string read_file(const std::string &path, size_t max_bytes = OUTPUT_LIMIT)
{
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return data;
    char buf[65536];
    size_t n;
    while (data.size() <= max_bytes && (n = fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    fclose(f);
    if (data.size() > max_bytes) {
        ADD_FAILURE() << path << " holds more than the " << max_bytes << " bytes expected at most";
        data.resize(max_bytes);
    }
    return data;
}

inline void write_file(const std::string &path, const std::string &data, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        give_up(path);
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            give_up("writing " + path);
        done += static_cast<size_t>(n);
    }
    close(fd);
    chmod(path.c_str(), mode);
}

// Opens a file for the test to write (or, with `write` false, to read).
inline int open_file(const std::string &path, bool write = true)
{
    int fd = write ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : open(path.c_str(), O_RDONLY);
    if (fd < 0)
        give_up(path);
    return fd;
}

// A fresh private directory, removed by remove_dir.
inline std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mptest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        give_up(tmpl);
    return buf.data();
}

inline void remove_dir(const std::string &dir)
{
    std::error_code failed;
    std::filesystem::remove_all(dir, failed);
    if (failed)
        fprintf(stderr, "could not remove %s: %s\n", dir.c_str(), failed.message().c_str());
}

// One field of what /proc says of a process (/proc/PID/status, whose
// fields hold its state, its parent, its signal masks and its sizes): the
// text after "NAME:" and its blanks, up to the end of its line; empty when
// the process or the field is not there. The command name, the file's first
// field, has its newlines written as "\n", so no other line can pass for a
// field.
inline std::string proc_field(pid_t pid, const std::string &name)
{
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status", 65536);
    size_t at = status.rfind(name + ":", 0) == 0 ? 0 : status.find("\n" + name + ":");
    if (at == std::string::npos)
        return "";
    at = status.find_first_not_of(" \t", status.find(':', at) + 1);
    if (at == std::string::npos)
        return "";
    return status.substr(at, status.find('\n', at) - at);
}

// ---- Reading while the program runs -----------------------------------

// How a read_until ended.
enum class Read {
    Enough,  // what was awaited came
    Ended,   // the other end was closed first
    TooMuch, // more than the byte limit came first: the test has failed
    TimeUp,  // the time ran out first: the test has failed, unless the read was tentative
};

// A few words on what came, for a failure message: its size and its end.
inline std::string what_came(const std::string &seen)
{
    if (seen.empty())
        return "nothing came";
    const size_t shown = 200;
    return std::to_string(seen.size()) + " bytes came (" +
           std::to_string(std::count(seen.begin(), seen.end(), '\n')) + " newlines), " +
           (seen.size() > shown ? "ending in " : "") +
           testing::PrintToString(seen.substr(seen.size() - std::min(seen.size(), shown)));
}

// Reads what comes on fd into `seen` until enough(seen) holds, the other
// end is closed, `seen` passes max_bytes without it (and is cut to
// max_bytes) or `seconds` are up. The last read may take `seen` past
// max_bytes by a little along with what was awaited, which the caller cuts
// off if it wants. Passing the byte limit fails the test, and so does the
// time, saying what was awaited; a `tentative` read, which the test tries
// again, fails nothing when the time is up and leaves the test its time.
// Whatever is there already is read even when there is no time.
inline Read read_until(int fd, std::string &seen, const std::function<bool(const std::string &)> &enough,
                       const std::string &what, double seconds, size_t max_bytes = OUTPUT_LIMIT,
                       bool tentative = false)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    seconds = allowed(seconds);
    char buf[65536];
    while (!enough(seen)) {
        if (seen.size() > max_bytes) {
            seen.resize(max_bytes);
            ADD_FAILURE() << "more than " << max_bytes << " bytes came while waiting for " << what << "; "
                          << what_came(seen);
            return Read::TooMuch;
        }
        double left = seconds - seconds_since(start);
        struct pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, left > 0 ? static_cast<int>(left * 1000) + 1 : 0);
        if (ready <= 0) {
            if (left > 0)
                continue;
            if (!tentative)
                ADD_FAILURE() << ran_out(seconds, what) << "; " << what_came(seen);
            return Read::TimeUp;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return Read::Ended;
        seen.append(buf, static_cast<size_t>(n));
    }
    return Read::Enough;
}

// ---- Starting programs --------------------------------------------------

// The programs under test start directly or, when they are built for another
// machine, through the emulator that runs that machine's binaries.
// PROGRAM_LAUNCHER is then the emulator's command line, words separated by
// blanks, whose last word is the option that sets the argv[0] the program
// sees; the program's argv[0], its path and its other arguments follow it.
#ifdef PROGRAM_LAUNCHER
inline const char LAUNCHER[] = PROGRAM_LAUNCHER;
#else
inline const char LAUNCHER[] = "";
#endif

// Becomes the program at `path` with the arguments `argv` (argv[0] first, not
// empty) in the environment `env`, or in the current one when `env` is empty.
// Returns only when the program could not be started.
inline void exec_program(const std::string &path, const std::vector<std::string> &argv,
                         const std::vector<std::string> &env = {})
{
    std::vector<std::string> words;
    for (const char *p = LAUNCHER; *p != '\0';) {
        size_t n = strcspn(p, " ");
        if (n > 0)
            words.emplace_back(p, n);
        p += p[n] == '\0' ? n : n + 1;
    }
    std::string file = path;
    if (words.empty()) {
        words = argv;
    } else {
        file = words[0];
        words.push_back(argv[0]);
        words.push_back(path);
        words.insert(words.end(), argv.begin() + 1, argv.end());
    }
    std::vector<char *> args, envp;
    for (std::string &w : words)
        args.push_back(w.data());
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    if (env.empty())
        execv(file.c_str(), args.data());
    else
        execve(file.c_str(), args.data(), envp.data());
}

// The standard input, output and error of a child: descriptors of the
// parent's, or -1 for one left closed.
struct Streams {
    int in, out, err;
};

// Starts a child process with `streams` as its standard descriptors and no
// other descriptor open, files that it writes limited to max_bytes, and
// SIGPIPE and SIGINT at their default actions, whatever the test's are; the
// child then runs `body`, which starts a program or ends the child (if it
// returns, the child ends with status 126). The parent keeps its own copies
// of the descriptors.
inline pid_t start_child(const Streams &streams, const std::function<void()> &body,
                         size_t max_bytes = OUTPUT_LIMIT)
{
    // Output still buffered in the test would otherwise come out twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        give_up("fork");
    if (pid != 0)
        return pid;
    int fds[3] = {streams.in, streams.out, streams.err};
    // Where the test runs with a standard descriptor closed, one of the
    // child's may have its number: it is moved out of the way first.
    for (int &fd : fds)
        if (fd >= 0 && fd < 3)
            fd = fcntl(fd, F_DUPFD, 3);
    for (int fd = 0; fd < 3; fd++) {
        if (fds[fd] < 0)
            close(fd);
        else
            dup2(fds[fd], fd);
    }
    for (int fd = 3; fd < 1024; fd++)
        close(fd);
    struct rlimit rl = {max_bytes + 1, max_bytes + 1};
    setrlimit(RLIMIT_FSIZE, &rl);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    body();
    _exit(126);
}

// ---- A run of a program -------------------------------------------------

// Where a program's standard input comes from.
enum class Input {
    Null, // /dev/null
    Pipe, // a pipe that a helper process writes the input into
    File, // a regular file that holds the input
    Held, // a pipe that the test itself writes into while the program runs (Running::in)
};

// Where its standard output goes.
enum class Out {
    File,   // a regular file, read into the result when the program has ended
    Lines,  // a pipe that run() reads, up to max_lines lines or the end, and then closes, as `head` does
    Held,   // a pipe that the test itself reads while the program runs (Running::out)
    Given,  // out_fd, a descriptor of the test's
    Closed, // nowhere: the descriptor is closed
};

// Where its standard error goes.
enum class Err {
    File,   // a regular file, read into the result when the program has ended
    Held,   // a pipe that the test itself reads while the program runs (Running::err)
    Merged, // the file of standard output (Out::File), so that the order of the two shows
};

// A run of a program: what it is, what it gets and where its output goes.
struct Run {
    std::string path = ""; // the program; none: the child runs `setup` alone, then ends with status 0
    std::vector<std::string> argv = {}; // argv[0] first; the path alone when empty
    std::vector<std::string> env = {};  // replaces the environment when not empty
    std::function<void()> setup = {};   // runs in the child just before the program starts (limits, signals)
    std::string input = "";             // standard input's bytes, for Input::Pipe and Input::File
    Input in = Input::Null;
    Out out = Out::File;
    int out_fd = -1; // Out::Given: the child gets it as its standard output, and start() closes it
    Err err = Err::File;
    // The program runs in a session of its own on a new pseudo-terminal,
    // which is its standard input, output and error and its controlling
    // terminal (`in`, `out` and `err` are not used); the test holds the
    // terminal's other side (Running::terminal).
    bool terminal = false;
    size_t max_lines = SIZE_MAX;      // Out::Lines: the lines that run() reads; all when SIZE_MAX
    size_t max_bytes = OUTPUT_LIMIT;  // the most that each captured stream, and any file it writes, may hold
    double seconds = TEST_BUDGET / 4; // run(): the most that the program may take, from its start to its end
    std::string name = "";            // what failure messages call the program; argv[0] when empty
};

// A program that start() has started and finish() has not yet collected.
struct Running {
    pid_t pid = -1;
    int in = -1;        // Input::Held: the writing end of its standard input
    int out = -1;       // Out::Lines and Out::Held: the reading end of its standard output
    int err = -1;       // Err::Held: the reading end of its standard error
    int terminal = -1;  // with Run::terminal: the other side of its terminal, to read and to write
    bool ended = false; // it has ended, with `status`, and has been collected
    int status = -1;
    bool failed = false; // the test has failed over it: finish() stops it rather than wait
    std::string name;
    struct timespec started = {};
    // What finish() needs to know of the run.
    std::string dir;                // the temporary directory of its input and output files, if any
    std::string out_file, err_file; // the files that capture its standard output and error, if any
    size_t max_bytes = OUTPUT_LIMIT;
    pid_t writer = -1; // the helper that writes Input::Pipe
    bool sigpipe_saved = false;
    struct sigaction sigpipe = {}; // the test's own action for SIGPIPE, while it writes to Input::Held
};

// Closes a descriptor of the test's, if open, and marks it closed.
inline void close_fd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// A pipe between the test and a child: the test keeps one end in `kept`,
// the writing end when the test is the one that writes, and the child's end
// is returned.
inline int pipe_with_test(int &kept, bool test_writes)
{
    int fds[2];
    if (pipe(fds) != 0)
        give_up("pipe");
    kept = fds[test_writes ? 1 : 0];
    return fds[test_writes ? 0 : 1];
}

// A file `name` in `dir` that captures one of a child's streams: its path
// goes to `path`, and the child's end is returned.
inline int capture_file(const std::string &dir, const char *name, std::string &path)
{
    path = dir + "/" + name;
    return open_file(path);
}

// Starts the program of `run`, for a test that acts while it runs, through
// the ends of its streams that the test holds, its process id or its
// terminal; finish() collects it. run() is the two together.
inline Running start(const Run &run)
{
    Running p;
    p.name = !run.name.empty() ? run.name : !run.argv.empty() ? run.argv[0] : run.path;
    if (p.name.empty())
        p.name = "the child process";
    p.max_bytes = run.max_bytes;
    if (!run.terminal && (run.in == Input::File || run.out == Out::File || run.err == Err::File))
        p.dir = make_temp_dir();

    int in = -1, out = -1, err = -1; // the child's ends
    if (run.terminal) {
        p.terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (p.terminal < 0 || grantpt(p.terminal) != 0 || unlockpt(p.terminal) != 0)
            give_up("a pseudo-terminal");
        in = out = err = open(ptsname(p.terminal), O_RDWR | O_NOCTTY);
        if (in < 0)
            give_up(ptsname(p.terminal));
    } else {
        switch (run.in) {
        case Input::Null:
            in = open_file("/dev/null", false);
            break;
        case Input::Pipe: {
            int writing_end;
            in = pipe_with_test(writing_end, true);
            // A reader that stops early ends the writing; SIGPIPE is ignored
            // there so that the helper ends with a status of its own.
            const std::string &input = run.input;
            p.writer = start_child({-1, writing_end, -1}, [&input] {
                signal(SIGPIPE, SIG_IGN);
                for (size_t done = 0; done < input.size();) {
                    ssize_t n = write(1, input.data() + done, input.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                _exit(0);
            });
            close(writing_end);
            break;
        }
        case Input::File:
            write_file(p.dir + "/in", run.input);
            in = open_file(p.dir + "/in", false);
            break;
        case Input::Held:
            in = pipe_with_test(p.in, true);
            // A program that ends early must fail the test's writes, not
            // kill the test.
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &p.sigpipe);
            p.sigpipe_saved = true;
            break;
        }
        switch (run.out) {
        case Out::File:
            out = capture_file(p.dir, "out", p.out_file);
            break;
        case Out::Lines:
        case Out::Held:
            out = pipe_with_test(p.out, false);
            break;
        case Out::Given:
            out = run.out_fd;
            break;
        case Out::Closed:
            break;
        }
        switch (run.err) {
        case Err::File:
            err = capture_file(p.dir, "err", p.err_file);
            break;
        case Err::Held:
            err = pipe_with_test(p.err, false);
            break;
        case Err::Merged:
            if (run.out != Out::File) {
                fprintf(stderr, "harness: Err::Merged needs Out::File\n");
                abort();
            }
            err = out;
            break;
        }
    }

    const std::vector<std::string> argv = run.argv.empty() ? std::vector<std::string>{run.path} : run.argv;
    p.pid = start_child(
        {in, out, err},
        [&] {
            if (run.terminal) {
                // The terminal becomes the controlling terminal of the new
                // session, so that its keys send their signals. TIOCSCTTY
                // is the call on Linux and the BSDs.
                setsid();
                ioctl(STDIN_FILENO, TIOCSCTTY, 0);
            }
            if (run.setup)
                run.setup();
            if (run.path.empty()) {
                fflush(nullptr);
                _exit(0);
            }
            exec_program(run.path, argv, run.env);
        },
        run.max_bytes);
    clock_gettime(CLOCK_MONOTONIC, &p.started);
    // The child has them now; one descriptor may serve several streams.
    const int ends[3] = {in, out, err};
    for (int i = 0; i < 3; i++)
        if (ends[i] >= 0 && std::find(ends, ends + i, ends[i]) == ends + i)
            close(ends[i]);
    return p;
}

// Whether the program has ended; collects it when it has.
inline bool has_ended(Running &p)
{
    if (!p.ended && waitpid(p.pid, &p.status, WNOHANG) == p.pid)
        p.ended = true;
    return p.ended;
}

// Closes what the test holds of the program's input, waits at most
// `seconds` for the program to end (stopping it when the time is up, or
// at once when the test has failed over it), then closes what the test
// holds of its output and terminal and collects what it wrote.
inline Result finish(Running &p, double seconds)
{
    Result r;
    close_fd(p.in);
    if (!has_ended(p) &&
        (p.failed || !wait_until([&] { return has_ended(p); }, seconds, p.name + " to end"))) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, &p.status, 0);
        p.ended = true;
        r.timed_out = true;
    }
    r.status = p.status;
    if (p.writer > 0) {
        kill(p.writer, SIGKILL);
        waitpid(p.writer, nullptr, 0);
    }
    close_fd(p.out);
    close_fd(p.err);
    close_fd(p.terminal);
    if (p.sigpipe_saved)
        sigaction(SIGPIPE, &p.sigpipe, nullptr);
    if (!p.out_file.empty())
        r.out = read_file(p.out_file, p.max_bytes);
    if (!p.err_file.empty())
        r.err = read_file(p.err_file, p.max_bytes);
    if (!p.dir.empty())
        remove_dir(p.dir);
    return r;
}

// Runs the program of `run` to its end and collects what it did.
inline Result run(const Run &run)
{
    Running p = start(run);
    std::string out;
    if (run.out == Out::Lines) {
        size_t lines = 0, scanned = 0;
        auto enough = [&](const std::string &seen) {
            for (; scanned < seen.size() && lines < run.max_lines; scanned++)
                if (seen[scanned] == '\n')
                    lines++;
            return lines >= run.max_lines;
        };
        std::string what = run.max_lines == SIZE_MAX
                               ? "the end of the output of " + p.name
                               : std::to_string(run.max_lines) + " lines from " + p.name;
        Read end = read_until(p.out, out, enough, what, run.seconds, run.max_bytes);
        if (end == Read::Enough)
            out.resize(scanned);
        p.failed = end == Read::TooMuch || end == Read::TimeUp;
        close_fd(p.out);
    }
    Result r = finish(p, std::max(1.0, run.seconds - seconds_since(p.started)));
    if (run.out == Out::Lines)
        r.out = std::move(out);
    return r;
}

} // namespace harness
