// Running the programs under test as a user would: standard input from a
// pipe or a regular file, standard output and error captured whole, and the
// raw wait status kept for exact checks and told in words when a check
// fails. Every wait has a deadline inside the test's time budget and every
// read a byte limit; passing either fails the test with a message that says
// what was awaited, and after a wait has run out the test waits no more.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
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

enum class Input { Pipe, File };

struct Result {
    std::string out;
    std::string err;
    int status = -1;        // raw wait status
    bool timed_out = false; // a deadline or byte limit was passed: the test has failed
};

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

// All the waits of one test together get four fifths of the time after
// which CTest stops a test without a word; the rest is left for what the
// test does besides waiting.
constexpr double TEST_BUDGET = TEST_TIMEOUT * 0.8;

// The most that a captured stream may hold. Programs that write to a file
// are stopped just past it (RLIMIT_FSIZE), so a runaway writer neither fills
// the disk nor the test's memory.
constexpr size_t OUTPUT_LIMIT = 64 << 20;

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

inline void limit_file_size(size_t max_bytes = OUTPUT_LIMIT)
{
    struct rlimit rl = {max_bytes + 1, max_bytes + 1};
    setrlimit(RLIMIT_FSIZE, &rl);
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
    if (fd < 0) {
        perror(path.c_str());
        abort();
    }
    for (size_t done = 0; done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
    chmod(path.c_str(), mode);
}

// A fresh private directory, removed by remove_dir.
inline std::string make_temp_dir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mptest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        abort();
    return buf.data();
}

inline void remove_dir(const std::string &dir)
{
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", dir.c_str());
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

// Waits for pid, which is `what`, to end, for at most `seconds`; when the
// time is up, the test fails and the process is killed.
inline int wait_for(pid_t pid, double seconds, bool *timed_out, const std::string &what)
{
    struct timespec start, pause = {0, 1000000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    seconds = allowed(seconds);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (seconds_since(start) > seconds) {
            ADD_FAILURE() << ran_out(seconds, what + " to end") << "; killed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            *timed_out = true;
            return status;
        }
        nanosleep(&pause, nullptr);
    }
}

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
// parent's (above 2), or -1 for one left closed.
struct Streams {
    int in, out, err;
};

// Starts a child process with `streams` as its standard descriptors and no
// other descriptor open, files that it writes limited to max_bytes, and
// SIGPIPE and SIGINT at their default actions; the child then runs `body`,
// which starts a program or ends the child (if it returns, the child ends
// with status 126). The parent keeps its own copies of the descriptors.
inline pid_t start_child(const Streams &streams, const std::function<void()> &body,
                         size_t max_bytes = OUTPUT_LIMIT)
{
    // Output still buffered in the test would otherwise come out twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int fds[3] = {streams.in, streams.out, streams.err};
    for (int fd = 0; fd < 3; fd++) {
        if (fds[fd] < 0)
            close(fd);
        else
            dup2(fds[fd], fd);
    }
    for (int fd = 3; fd < 1024; fd++)
        close(fd);
    limit_file_size(max_bytes);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    body();
    _exit(126);
}

// Opens a file for the test to write (or, with `write` false, to read).
inline int open_file(const std::string &path, bool write = true)
{
    int fd = write ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        perror(path.c_str());
        abort();
    }
    return fd;
}

// Runs argv[0] (a path) with the given input. `env` replaces the environment
// when it is not empty. Either stream holding more than max_bytes fails the
// test.
inline Result run(const std::vector<std::string> &argv, const std::string &input, Input kind,
                  const std::vector<std::string> &env = {}, double seconds = 60,
                  size_t max_bytes = OUTPUT_LIMIT)
{
    std::string dir = make_temp_dir();
    std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
    write_file(in_path, input);

    int pipefd[2] = {-1, -1};
    if (kind == Input::Pipe && pipe(pipefd) < 0)
        abort();

    pid_t writer = -1;
    if (kind == Input::Pipe) {
        writer = fork();
        if (writer == 0) {
            signal(SIGPIPE, SIG_IGN);
            close(pipefd[0]);
            for (size_t done = 0; done < input.size();) {
                ssize_t n = write(pipefd[1], input.data() + done, input.size() - done);
                if (n <= 0)
                    _exit(0);
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
    }

    int in = kind == Input::Pipe ? pipefd[0] : open_file(in_path, false);
    int out = open_file(out_path), err = open_file(err_path);
    pid_t pid = start_child({in, out, err}, [&] { exec_program(argv[0], argv, env); }, max_bytes);
    for (int fd : {in, out, err, pipefd[1]})
        if (fd >= 0)
            close(fd);

    Result r;
    r.status = wait_for(pid, seconds, &r.timed_out, argv[0]);
    if (writer > 0) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    r.out = read_file(out_path, max_bytes);
    r.err = read_file(err_path, max_bytes);
    remove_dir(dir);
    return r;
}

// Runs fn in a child process with its standard output and error captured,
// into one file when `merged`, so that their order can be checked.
inline Result run_fn(const std::function<void()> &fn, bool merged = false)
{
    std::string dir = make_temp_dir();
    std::string out_path = dir + "/out", err_path = dir + "/err";
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    int err = merged ? out : open_file(err_path);
    int in = open_file("/dev/null", false);
    pid_t pid = start_child({in, out, err}, [&] {
        fn();
        fflush(nullptr);
        _exit(0);
    });
    close(in);
    close(out);
    if (!merged)
        close(err);
    Result r;
    r.status = wait_for(pid, 30, &r.timed_out, "the child running the function");
    r.out = read_file(out_path);
    r.err = merged ? std::string() : read_file(err_path);
    remove_dir(dir);
    return r;
}

// Runs the program at `path`, given argv, with standard output a pipe, and
// reads it until `max_lines` lines have come, or the end of the output when
// max_lines is SIZE_MAX; then closes the pipe, as a reader that stops early
// does. More than `max_bytes` of output, or no end within `seconds`, fails
// the test and kills the program. `setup` runs in the child just before the
// program starts (limits, signal dispositions).
inline Result run_lines(
    const std::string &path, const std::vector<std::string> &argv, size_t max_lines, size_t max_bytes,
    const std::function<void()> &setup = [] {}, double seconds = 60)
{
    std::string dir = make_temp_dir();
    std::string err_path = dir + "/err";
    int pipefd[2];
    if (pipe(pipefd) < 0)
        abort();
    int null = open_file("/dev/null", false), err = open_file(err_path);
    pid_t pid = start_child({null, pipefd[1], err}, [&] {
        setup();
        exec_program(path, argv);
    });
    close(null);
    close(err);
    close(pipefd[1]);
    Result r;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    seconds = allowed(seconds);
    auto awaited = [&] {
        return max_lines == SIZE_MAX ? "the end of the output of " + argv[0]
                                     : std::to_string(max_lines) + " lines from " + argv[0];
    };
    size_t lines = 0;
    char buf[65536];
    while (lines < max_lines) {
        double left = seconds - seconds_since(start);
        struct pollfd p = {pipefd[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) == 0) {
            ADD_FAILURE() << ran_out(seconds, awaited()) << ", got "
                          << r.out.size() << " bytes in " << lines << " lines; killed";
            r.timed_out = true;
            break;
        }
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && lines < max_lines; i++) {
            r.out.push_back(buf[i]);
            if (buf[i] == '\n')
                lines++;
        }
        if (r.out.size() > max_bytes) {
            ADD_FAILURE() << "more than " << max_bytes << " bytes came while waiting for " << awaited()
                          << " (" << lines << " newlines among them); killed";
            r.out.resize(max_bytes);
            r.timed_out = true;
            break;
        }
    }
    close(pipefd[0]);
    if (r.timed_out) {
        // Failed already: the program is ended, whatever it is doing.
        kill(pid, SIGKILL);
        waitpid(pid, &r.status, 0);
    } else {
        r.status = wait_for(pid, std::max(1.0, seconds - seconds_since(start)), &r.timed_out, argv[0]);
    }
    r.err = read_file(err_path);
    remove_dir(dir);
    return r;
}

} // namespace harness
