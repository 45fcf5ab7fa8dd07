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
#include <random>
#include <string>
#include <vector>

using harness::exited;
using harness::Input;
using harness::run;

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

// Becomes the runner, in a child the test has set up.
[[noreturn]] void exec_minish(const std::vector<std::string> &env)
{
    harness::exec_program(MINISH_BIN, {MINISH_BIN}, env);
    _exit(126);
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

// Runs `lines` lines of real commands from a file while interrupts aimed at
// the runner alone arrive every `pause_ns`: every line must still run once,
// nothing be reported, and each notice be whole. Returns the notices seen.
size_t interrupt_storm(int lines, long pause_ns)
{
    std::string dir = harness::make_temp_dir();
    std::string input;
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
        exec_minish(runner_env());
    }
    int status = 0, sent = 0;
    struct timespec pause = {0, pause_ns};
    while (!catches_sigint(pid) && waitpid(pid, &status, WNOHANG) == 0)
        nanosleep(&pause, nullptr);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (kill(pid, SIGINT) == 0)
            sent++;
        nanosleep(&pause, nullptr);
    }
    std::string out = harness::read_file(dir + "/out"), err = harness::read_file(dir + "/err");
    harness::remove_dir(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(err, "");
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

TEST(Minish, InterruptStormLosesNoLine)
{
    interrupt_storm(200, 300000);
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
        double left =
            seconds - (static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9);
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
    if (pid == 0)
        exec_minish(env);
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

// ---- Load -----------------------------------------------------------------

namespace
{

// Random input with no slash anywhere, so that on an empty PATH every piece
// fails: short names of any bytes (NULs among them), empty lines, and lines
// far over 4095 bytes. The seed is fixed so that a failure can be replayed.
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

// The pieces that fgets makes of the input: up to a newline or 4095 bytes.
size_t pieces(const std::string &input)
{
    size_t count = 0;
    for (size_t at = 0; at < input.size(); count++) {
        size_t nl = input.find('\n', at);
        size_t end = nl == std::string::npos ? input.size() : nl + 1;
        at = std::min(end, at + 4095);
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
    std::string empty = harness::make_temp_dir();
    std::string input = random_lines(20000, 20261218);
    size_t expected = pieces(input);
    for (Input kind : {Input::Pipe, Input::File}) {
        SCOPED_TRACE(kind == Input::Pipe ? "pipe" : "file");
        auto r = run({MINISH_BIN}, input, kind, {"PATH=" + empty}, 600);
        ASSERT_TRUE(exited(r, 0)) << r.status;
        size_t reports = 0, at = 0;
        for (size_t nl; (nl = r.err.find('\n', at)) != std::string::npos; at = nl + 1, reports++)
            ASSERT_EQ(r.err.compare(at, 18, "couldn't execute: "), 0) << "report " << reports;
        EXPECT_EQ(at, r.err.size()) << "a report without its newline";
        EXPECT_EQ(reports, expected);
        // Standard output was a regular file here, buffered in blocks of
        // its own st_blksize; the harness writes it on the temporary folder.
        struct stat st;
        ASSERT_EQ(stat(empty.c_str(), &st), 0);
        EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '%')),
                  prompts(expected, static_cast<size_t>(st.st_blksize)));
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
    std::string status = harness::read_file("/proc/" + std::to_string(pid) + "/status");
    auto field = [&](const char *name) {
        size_t at = status.find(name);
        return at == std::string::npos ? -1L : strtol(status.c_str() + at + strlen(name), nullptr, 10);
    };
    h.vm_size = field("VmSize:");
    h.vm_rss = field("VmRSS:");
    return h;
}

// Waits until the file at path holds `lines` newlines.
bool wait_lines(const std::string &path, size_t lines, double seconds)
{
    struct timespec start, now, pause = {0, 2000000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        std::string data = harness::read_file(path);
        if (static_cast<size_t>(std::count(data.begin(), data.end(), '\n')) >= lines)
            return true;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (static_cast<double>(now.tv_sec - start.tv_sec) > seconds)
            return false;
        nanosleep(&pause, nullptr);
    }
}

TEST(MinishLoad, DescriptorsAndMemoryDoNotGrow)
{
    std::string dir = harness::make_temp_dir();
    std::string warmup = random_lines(200, 1), rest = random_lines(19800, 2);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open("/dev/null", O_WRONLY);
        int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(pipefd[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        std::vector<std::string> env = runner_env();
        env[0] = "PATH=" + dir;
        exec_minish(env);
    }
    close(pipefd[0]);
    auto feed = [&](const std::string &data) {
        for (size_t done = 0; done < data.size();) {
            ssize_t n = write(pipefd[1], data.data() + done, data.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    };
    feed(warmup);
    ASSERT_TRUE(wait_lines(dir + "/err", pieces(warmup), 120));
    Holdings start = holdings(pid);
    feed(rest);
    ASSERT_TRUE(wait_lines(dir + "/err", pieces(warmup) + pieces(rest), 600));
    Holdings end = holdings(pid);
    close(pipefd[1]);
    bool timed_out = false;
    int status = harness::wait_for(pid, 60, &timed_out);
    harness::remove_dir(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(end.fds, start.fds);
    EXPECT_EQ(end.vm_size, start.vm_size);
    EXPECT_LE(end.vm_rss, start.vm_rss + 64) << "resident kB grew from " << start.vm_rss;
    printf("descriptors %s; VmSize %ld kB -> %ld kB, VmRSS %ld kB -> %ld kB\n",
           end.fds == start.fds ? "unchanged" : "changed", start.vm_size, end.vm_size, start.vm_rss,
           end.vm_rss);
}

// A long run of real commands with hundreds of interrupts.
TEST(MinishLoad, LongRunWithHundredsOfInterrupts)
{
    size_t notices = interrupt_storm(3000, 1000000);
    EXPECT_GE(notices, 200u);
    printf("3000 commands, %zu interrupt notices\n", notices);
}

} // namespace
