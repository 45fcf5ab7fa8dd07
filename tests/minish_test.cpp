// The command runner, black-box: input bytes in; standard output, standard
// error and exit status out. Commands come from a private PATH of small
// scripts.

#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <vector>

using harness::exited;
using harness::Input;
using harness::run;

namespace {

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
};

class MinishEnv : public testing::Environment {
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
        bool given = std::any_of(extra.begin(), extra.end(), [&](const std::string &e) { return e.rfind(prefix, 0) == 0; });
        if (const char *v = getenv(name); v != nullptr && !given)
            env.push_back(prefix + v);
    }
    return env;
}

harness::Result minish(const std::string &input, Input kind, const std::vector<std::string> &extra = {})
{
    return run({MINISH_BIN}, input, kind, runner_env(extra));
}

// The report of a child that cannot run `line`: cut, as every report is, so
// that it is at most 4095 bytes with its error text and newline.
std::string cannot(const std::string &line, int err = ENOENT)
{
    std::string suffix = std::string(":") + strerror(err) + "\n";
    std::string msg = "couldn't execute: " + line;
    if (msg.size() + suffix.size() > 4095)
        msg.resize(4095 - suffix.size());
    return msg + suffix;
}

struct Case {
    const char *what;
    std::string input, out, err;
};

// With standard output a file, the prompts sit in the runner's buffer until
// it exits. A child that cannot execute writes its own copy of that buffer
// before its report; a child that executes drops its copy.
const std::string LONG(5000, 'a'), MAX(4095, 'a');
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
    {"a script without #! runs under the shell", "noshebang\n", "no shebang\n%%", ""},
    {"an overlong line runs as pieces of 4095 bytes", LONG + "\n", "%%%%%%",
     cannot(LONG.substr(0, 4095), ENAMETOOLONG) + cannot(LONG.substr(4095), ENAMETOOLONG)},
    {"4095 bytes and a newline: then an empty command", MAX + "\n", "%%%%%%",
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
            EXPECT_TRUE(exited(r, 0)) << r.status;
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

TEST(Minish, FailingServicesReportAndExitWithStatusOne)
{
    const struct {
        const char *fault, *input, *out;
        std::string err;
    } cases[] = {
        {"sigaction", "hello\n", "", std::string("signal error:") + strerror(EINVAL) + "\n"},
        {"fork", "hello\n", "%", std::string("fork error:") + strerror(EAGAIN) + "\n"},
        {"waitpid", "/bin/true\n", "%", std::string("waitpid error:") + strerror(ECHILD) + "\n"},
    };
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        auto r = minish(c.input, Input::Pipe,
                        {std::string("LD_PRELOAD=") + FAULT_LIB, std::string("FAULT_INJECT=") + c.fault,
                         "ASAN_OPTIONS=verify_asan_link_order=0:" + asan});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(exited(r, 1)) << r.status;
    }
}

// Whether the process has a handler for SIGINT yet, from its status file.
bool catches_sigint(pid_t pid)
{
    std::string status = harness::read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("SigCgt:");
    if (at == std::string::npos)
        return false;
    unsigned long long mask = strtoull(status.c_str() + at + 7, nullptr, 16);
    return (mask >> (SIGINT - 1)) & 1;
}

// Interrupts aimed at the runner alone while it reads and waits: every line
// still runs once, nothing is reported, and each notice is whole.
TEST(Minish, InterruptStormLosesNoLine)
{
    std::string dir = harness::make_temp_dir();
    std::string input;
    const int lines = 200;
    for (int i = 0; i < lines; i++)
        input += i % 2 ? "mark\n" : "/bin/true\n";
    harness::write_file(dir + "/in", input);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open((dir + "/in").c_str(), O_RDONLY);
        int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> env = runner_env();
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(MINISH_BIN), nullptr};
        execve(MINISH_BIN, argv, envp.data());
        _exit(126);
    }
    int status = 0, sent = 0;
    struct timespec pause = {0, 300000};
    while (!catches_sigint(pid) && waitpid(pid, &status, WNOHANG) == 0)
        nanosleep(&pause, nullptr);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (kill(pid, SIGINT) == 0)
            sent++;
        nanosleep(&pause, nullptr);
    }
    std::string out = harness::read_file(dir + "/out"), err = harness::read_file(dir + "/err");
    harness::remove_dir(dir);

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(err, "");
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), lines / 2);
    size_t notices = 0;
    for (size_t at = out.find("interrupt\n%"); at != std::string::npos; at = out.find("interrupt\n%", at + 1))
        notices++;
    EXPECT_GT(sent, 10);
    EXPECT_GE(notices, 1u);
    EXPECT_LE(notices, static_cast<size_t>(sent));
    // Every prompt character is either a regular prompt or ends a notice.
    EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '%')), lines + 1 + notices);
}

// ---- A real terminal ----------------------------------------------------

// Reads from the terminal until `want` has appeared in what was read since
// `from`, or the time is up.
bool read_until(int fd, std::string &seen, size_t from, const std::string &want, double seconds = 10)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (seen.find(want, from) == std::string::npos) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        double left = seconds - (static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9);
        if (left <= 0)
            return false;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

TEST(Minish, OnATerminal)
{
    int master;
    std::vector<std::string> env = runner_env();
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(MINISH_BIN), nullptr};
        execve(MINISH_BIN, argv, envp.data());
        _exit(126);
    }
    std::string seen;

    // The prompt is visible before any input.
    EXPECT_TRUE(read_until(master, seen, 0, "%")) << seen;

    // The interrupt key at the prompt: a notice, and the runner reads on.
    size_t mark = seen.size();
    ASSERT_EQ(write(master, "\x03", 1), 1);
    EXPECT_TRUE(read_until(master, seen, mark, "interrupt\r\n%")) << seen;
    mark = seen.size();
    ASSERT_EQ(write(master, "hello\n", 6), 6);
    EXPECT_TRUE(read_until(master, seen, mark, "hello\r\n%")) << seen;

    // The interrupt key ends a running command but not the runner: the
    // notice, then the regular prompt.
    mark = seen.size();
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    ASSERT_EQ(write(master, "sleeper\n", 8), 8);
    EXPECT_TRUE(read_until(master, seen, mark, "started")) << seen;
    // The script's shell holds an interrupt that comes before it has started
    // its sleep, so the key is pressed again until the command has ended.
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; attempt++) {
        struct timespec settle = {0, 200000000};
        nanosleep(&settle, nullptr);
        mark = seen.size();
        ASSERT_EQ(write(master, "\x03", 1), 1);
        ended = read_until(master, seen, mark, "interrupt\r\n%%", 2);
    }
    EXPECT_TRUE(ended) << seen;
    clock_gettime(CLOCK_MONOTONIC, &end);
    EXPECT_LT(end.tv_sec - start.tv_sec, 20) << "the command was not interrupted";

    // End of input at the prompt ends the runner with status 0.
    ASSERT_EQ(write(master, "\x04", 1), 1);
    bool timed_out = false;
    int status = harness::wait_for(pid, 10, &timed_out);
    close(master);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
