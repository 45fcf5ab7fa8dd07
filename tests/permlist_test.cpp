// The packet-order generator, black-box: command lines in; exact output,
// diagnostics and status out.

#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <vector>

using harness::exited;
using harness::killed;
using harness::Out;
using harness::same_output;

namespace
{

const std::string COMMENT = " // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n";

// Room for the header and a few lines at the largest count.
constexpr size_t FEW_LINES = 1 << 20;

// The version of the line loop that the runs of this test binary force
// (PERMLIST_SIMD), or none for the program's own choice.
#ifndef FORCED_VERSION
#define FORCED_VERSION ""
#endif

// The environment of every run of the program: the forced version, if any,
// and a heap whose fresh memory is filled with non-zero bytes (glibc's
// MALLOC_PERTURB_; other C libraries ignore it), so that output that depends
// on bytes never written shows.
void program_environment()
{
    if (*FORCED_VERSION != '\0')
        setenv("PERMLIST_SIMD", FORCED_VERSION, 1);
    else
        unsetenv("PERMLIST_SIMD");
    setenv("MALLOC_PERTURB_", "165", 1);
}

// The generator with `args`, in the environment of every run; where its
// output goes, its limits and a set-up of its own as `run` says.
harness::Run generator(const std::vector<std::string> &args, harness::Run run)
{
    run.path = PERMLIST_BIN;
    run.argv = {"permlist"};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.setup = [setup = run.setup] {
        program_environment();
        if (setup)
            setup();
    };
    return run;
}

// Runs the generator with its standard output read as `head` reads it: up
// to max_lines lines, at most max_bytes, then closed.
harness::Result permlist(const std::vector<std::string> &args, size_t max_lines = SIZE_MAX,
                         size_t max_bytes = FEW_LINES, const std::function<void()> &setup = {})
{
    return harness::run(
        generator(args, {.setup = setup, .out = Out::Lines, .max_lines = max_lines, .max_bytes = max_bytes}));
}

// A forced version that this machine's processor cannot run skips the
// tests of this binary, saying so.
struct ForcedVersionRuns : testing::Environment {
    void SetUp() override
    {
        if (*FORCED_VERSION == '\0')
            return;
        auto r = permlist({"-n", "0"});
        if (r.err.find("not supported by this processor") != std::string::npos)
            GTEST_SKIP() << "PERMLIST_SIMD=" << FORCED_VERSION << " does not run here: " << r.err;
    }
};
testing::Environment *const forced_version_runs = testing::AddGlobalTestEnvironment(new ForcedVersionRuns);

// N factorial in decimal, by digit arithmetic of its own.
std::string factorial(int n)
{
    std::vector<int> digits = {1}; // least significant first
    for (int i = 2; i <= n; i++) {
        int carry = 0;
        for (int &d : digits) {
            int v = d * i + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10)
            digits.push_back(carry % 10);
    }
    std::string s;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        s += static_cast<char>('0' + *it);
    return s;
}

std::string header(int n)
{
    return "1 " + std::to_string(n) + " " + factorial(n) + COMMENT;
}

std::string order_line(const std::vector<int> &order)
{
    std::string line = "0: ";
    for (int v : order)
        line += std::to_string(v) + " ";
    return line + "\n";
}

// The whole output for n packets, enumerated independently.
std::string expected(int n)
{
    if (n <= 0)
        return "1 " + std::to_string(n) + " 1" + COMMENT + "0: \n";
    std::string s = header(n);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        order[static_cast<size_t>(i)] = i;
    do
        s += order_line(order);
    while (std::next_permutation(order.begin(), order.end()));
    return s;
}

TEST(PermlistOutput, WholeOutputsForSmallCounts)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-n", "3"},
         "1 3 6" + COMMENT + "0: 0 1 2 \n0: 0 2 1 \n0: 1 0 2 \n0: 1 2 0 \n0: 2 0 1 \n0: 2 1 0 \n"},
        {{"-n", "2"}, "1 2 2" + COMMENT + "0: 0 1 \n0: 1 0 \n"},
        {{"-n", "1"}, "1 1 1" + COMMENT + "0: 0 \n"},
        {{"-n", "0"}, "1 0 1" + COMMENT + "0: \n"},
        {{"-n", "-3"}, "1 -3 1" + COMMENT + "0: \n"},
        {{}, expected(5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "default" : c.args[1]);
        auto r = permlist(c.args);
        EXPECT_TRUE(same_output(r.out, c.out));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exited(r, 0));
    }
    auto r = permlist({});
    EXPECT_NE(r.out.find("\n0: 0 1 2 3 4 \n"), std::string::npos) << harness::what_came(r.out);
    EXPECT_TRUE(r.out.ends_with("0: 4 3 2 1 0 \n")) << harness::what_came(r.out);
}

TEST(PermlistOutput, EveryOrderMatchesAnIndependentEnumeration)
{
    for (int n = 1; n <= 10; n++) {
        SCOPED_TRACE(n);
        std::string want = expected(n);
        auto r = permlist({"-n", std::to_string(n)}, SIZE_MAX, want.size());
        EXPECT_TRUE(same_output(r.out, want));
        EXPECT_TRUE(exited(r, 0));
    }
}

// Larger counts: the header is exact and the first orders are right. The
// reader stops after a few lines, as `head` does.
TEST(PermlistOutput, ExactCountsAndFirstOrdersForLargeCounts)
{
    EXPECT_EQ(factorial(13), "6227020800");
    EXPECT_EQ(factorial(25), "15511210043330985984000000");
    for (int n : {12, 13, 20, 21, 100, 10000}) {
        SCOPED_TRACE(n);
        auto r = permlist({"-n", std::to_string(n)}, 3);
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            order[static_cast<size_t>(i)] = i;
        std::string want = header(n) + order_line(order);
        std::swap(order[static_cast<size_t>(n) - 1], order[static_cast<size_t>(n) - 2]);
        want += order_line(order);
        EXPECT_TRUE(same_output(r.out, want));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(killed(r, SIGPIPE));
    }
}

// The header and the first `orders` order lines for n packets.
std::string first_orders(int n, size_t orders)
{
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        order[static_cast<size_t>(i)] = i;
    std::string s = header(n);
    for (size_t i = 0; i < orders; i++) {
        s += order_line(order);
        std::next_permutation(order.begin(), order.end());
    }
    return s;
}

// The length of an order line for n packets, worked out from the digits.
size_t line_length(int n)
{
    size_t len = 3 + 1; // "0: " and the newline
    for (int i = 0; i < n; i++)
        len += std::to_string(i).size() + 1;
    return len;
}

// A long stretch of output, hundreds of groups of 120 orders, from each way
// the lines are built, across the places where the layout of the numbers
// changes, must still be exact. Each version stores a line's head in 16- or
// 32-byte pieces, from registers up to as many as they hold, the rest
// loaded from the group's head at fixed places up to 256 bytes, and
// copied in a loop past that, or through the C library past some 512
// bytes; and it ends the line in one or two stores that hold its last five
// packets, from a table of 16-byte texts while every packet is below 100
// and of 32-byte ones above. Where the last five packets have texts of
// different widths, one shuffle mask (or list of places) of many serves
// each line. The counts below stand on both sides of those places: one
// store and just over it, two pieces and three, the pieces that the
// registers hold in each build and one more (4 and 5 in 32-bit x86, 12 and
// 13 in 64-bit x86, of 16 or 32 bytes), the most pieces stored at fixed
// places and one more, the last count below 100 and the first above, the
// widths of the texts mixed at the end, and both sides of the head lengths
// from which a version copies through the C library (512 bytes, and the
// 384 and 1024 of earlier builds). The rows name only their counts, from
// which the line lengths follow; every count up to 100 is also checked in
// FirstOrdersAreExactAtEveryLineLength below. Each version runs these (see
// the tests' build).
TEST(PermlistOutput, OrdersStayExactOnEveryLineLayout)
{
    const struct {
        int n;
        size_t lines;
    } cases[] = {
        {11, 200000}, {12, 200000}, {13, 200000}, {15, 200000}, {24, 200000}, {28, 200000}, {29, 200000},
        {30, 200000}, {34, 100000}, {35, 100000}, {50, 50000},  {51, 50000},  {55, 50000},  {56, 50000},
        {71, 50000},  {72, 50000},  {76, 50000},  {77, 50000},  {92, 50000},  {93, 50000},  {94, 50000},
        {97, 50000},  {98, 50000},  {99, 50000},  {100, 50000}, {101, 50000}, {130, 20000}, {131, 20000},
        {162, 20000}, {163, 20000}, {290, 20000}, {291, 20000}, {292, 20000}, {1001, 5000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "-n " << c.n << ", lines of " << line_length(c.n) << " bytes");
        std::string want = first_orders(c.n, c.lines);
        auto r = permlist({"-n", std::to_string(c.n)}, c.lines + 1, want.size());
        EXPECT_TRUE(same_output(r.out, want));
    }
}

// A line's layout follows from its length, at lengths where it changes that
// are the implementation's own. So: the first thousands of orders (dozens of
// groups, several positions turning over) of every count from 11 to 100,
// lines of 27 to 294 bytes; the first orders of the counts whose lines
// straddle each power of two from 512 bytes up, and of those where the
// numbers gain a digit; all against an independent enumeration. Counts up
// to 10 are checked whole above.
TEST(PermlistOutput, FirstOrdersAreExactAtEveryLineLength)
{
    std::vector<std::pair<int, size_t>> runs; // count, orders
    for (int n = 11; n <= 100; n++)
        runs.push_back({n, 3000});
    size_t edge = 512, len = line_length(100);
    for (int n = 101; n <= 10000; n++) {
        len += std::to_string(n - 1).size() + 1; // now line_length(n)
        if (len > edge) {
            runs.push_back({n - 1, 250});
            runs.push_back({n, 250});
            edge *= 2;
        }
    }
    for (int n : {999, 1000, 9999, 10000})
        runs.push_back({n, 250});
    for (const auto &[n, orders] : runs) {
        SCOPED_TRACE(testing::Message() << "-n " << n << ", lines of " << line_length(n) << " bytes");
        std::string want = first_orders(n, orders);
        auto r = permlist({"-n", std::to_string(n)}, orders + 1, want.size());
        EXPECT_TRUE(same_output(r.out, want));
        EXPECT_EQ(r.err, "");
    }
}

TEST(Permlist, OptionForms)
{
    const struct {
        std::vector<std::string> args;
        int n;
    } cases[] = {
        {{"-n", "4"}, 4},
        {{"-n4"}, 4},
        {{"-n", "2", "-n", "3"}, 3},
        {{"-n", "10001", "-n", "3"}, 3},
        {{"-n", "-2147483649", "-n2"}, 2},
        {{"-n3", "-n1"}, 1},
        {{"extra", "-n", "3"}, 5},
        {{"--", "-n", "3"}, 5},
        {{"-n", "3", "extra", "-x"}, 3},
        {{"-n", "3", "--", "-x"}, 3},
        {{"-n", "abc"}, 0},
        {{"-n", ""}, 0},
        {{"-n", "-n"}, 0},
        {{"-n", "  \t\n7"}, 7},
        {{"-n", "+4"}, 4},
        {{"-n", "-2"}, -2},
        {{"-n", "-0"}, 0},
        {{"-n", "--5"}, 0},
        {{"-n", "4xyz"}, 4},
        {{"-n", "3 4"}, 3},
        {{"-n", "0009"}, 9},
        {{"-n", "-2147483648"}, -2147483648},
        {{"-n", "10000"}, 10000},
    };
    for (const auto &c : cases) {
        std::string trace;
        for (const auto &a : c.args)
            trace += "[" + a + "]";
        SCOPED_TRACE(trace);
        auto r = permlist(c.args, 1);
        std::string count = c.n > 0 ? factorial(c.n) : "1";
        EXPECT_TRUE(same_output(r.out, "1 " + std::to_string(c.n) + " " + count + COMMENT));
        EXPECT_EQ(r.err, "");
    }
}

// The option parser writes its own diagnostics. They are checked word for
// word with glibc's, whose wording is known here; with other C libraries
// only that there is one.
#ifdef __GLIBC__
constexpr bool GETOPT_WORDING_KNOWN = true;
#else
constexpr bool GETOPT_WORDING_KNOWN = false;
#endif

TEST(Permlist, BadOptionsGiveTheParsersDiagnosticAndNoOutput)
{
    const struct {
        std::vector<std::string> args;
        const char *diagnostic;
    } cases[] = {
        {{"-x"}, "permlist: invalid option -- 'x'\n"},
        {{"-n"}, "permlist: option requires an argument -- 'n'\n"},
        {{"-n", "3", "-q"}, "permlist: invalid option -- 'q'\n"},
        {{"-nx", "-?"}, "permlist: invalid option -- '?'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.diagnostic);
        auto r = permlist(c.args);
        EXPECT_EQ(r.out, "");
        if (GETOPT_WORDING_KNOWN) {
            EXPECT_EQ(r.err, c.diagnostic);
        } else {
            EXPECT_NE(r.err, "");
        }
        EXPECT_TRUE(exited(r, 1));
    }
}

TEST(Permlist, CountsOutOfRangeAreRefused)
{
    const std::string large = " (the largest is 10000)\n", small = " (the smallest is -2147483648)\n";
    const struct {
        const char *value;
        const std::string &range;
    } cases[] = {
        {"10001", large},
        {"2147483647", large},
        {"2147483648", large},
        {"99999999999999999999999", large},
        {" +10001x", large},
        {"-2147483649", small},
        {"-21474836480", small},
        {"-99999999999999999999", small},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        auto r = permlist({"-n", c.value});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("permlist: packet count out of range: ") + c.value + c.range);
        EXPECT_TRUE(exited(r, 1));
    }
    // The name in the report is the one the program was invoked by.
    harness::Run gen = generator({"-n", "20000"}, {.out = Out::Lines, .max_bytes = FEW_LINES});
    gen.argv[0] = "./gen";
    auto r = harness::run(gen);
    EXPECT_EQ(r.err, "./gen: packet count out of range: 20000" + large);
}

// Every name of the line loop's versions, and what the tests' model of the
// processor that the program runs on says of it (versions_here, run as the
// program is, through the emulator of an emulated processor): "runs",
// "lacks" or "not-built".
std::vector<std::pair<std::string, std::string>> versions_here()
{
    harness::Result r = harness::run({.path = VERSIONS_HERE_BIN, .max_bytes = 4096, .seconds = 30});
    EXPECT_TRUE(exited(r, 0)) << "versions_here";
    std::vector<std::pair<std::string, std::string>> said;
    for (size_t at = 0; at < r.out.size();) {
        size_t end = std::min(r.out.find('\n', at), r.out.size()), blank = r.out.find(' ', at);
        if (blank < end)
            said.push_back({r.out.substr(at, blank - at), r.out.substr(blank + 1, end - blank - 1)});
        at = end + 1;
    }
    EXPECT_FALSE(said.empty()) << "versions_here named no version: " << r.out;
    return said;
}

// PERMLIST_SIMD forces one version of the line loop. Every version that
// the processor runs writes the same bytes; one that the build does not
// carry, or that the processor lacks, is refused before anything is written,
// saying which, and so is any other value.
TEST(PermlistVersions, RunOnlyWhereTheProcessorHasThem)
{
    std::vector<std::string> names = {""}, lacking, not_built;
    for (const auto &[name, state] : versions_here()) {
        names.push_back(name);
        if (state == "lacks")
            lacking.push_back(name);
        else if (state == "not-built")
            not_built.push_back(name);
        else
            EXPECT_EQ(state, "runs") << name;
    }
    auto among = [](const std::vector<std::string> &names, const std::string &name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto with_version = [](const std::string &value) {
        return [value] {
            program_environment();
            setenv("PERMLIST_SIMD", value.c_str(), 1);
        };
    };
    // Seven packets make groups of lines, which the versions write.
    const std::string want = expected(7);
    for (const std::string &name : names) {
        SCOPED_TRACE(testing::Message() << "PERMLIST_SIMD=" << name);
        auto r = permlist({"-n", "7"}, SIZE_MAX, FEW_LINES, with_version(name));
        if (among(not_built, name) || among(lacking, name)) {
            const char *why =
                among(not_built, name) ? ": not in this build\n" : ": not supported by this processor\n";
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("permlist: PERMLIST_SIMD=") + name + why);
            EXPECT_TRUE(exited(r, 1));
        } else {
            EXPECT_TRUE(same_output(r.out, want));
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(exited(r, 0));
        }
    }
    for (const char *name : {"AVX2", "avx", "sse2", " none", "none ", "avx2,none", "auto", "-"}) {
        SCOPED_TRACE(testing::Message() << "PERMLIST_SIMD=[" << name << "]");
        auto r = permlist({"-n", "3"}, SIZE_MAX, FEW_LINES, with_version(name));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("permlist: PERMLIST_SIMD=") + name + ": unknown version\n");
        EXPECT_TRUE(exited(r, 1));
    }
}

// Standard output to something that refuses the data: a full disk, or no
// descriptor at all.
TEST(Permlist, FailedWritesAreReported)
{
    for (const char *n : {"0", "3", "9"}) {
        SCOPED_TRACE(n);
        auto full = harness::run(generator({"-n", n}, {.out = Out::Given,
                                                       .out_fd = harness::open_file("/dev/full"),
                                                       .max_bytes = FEW_LINES,
                                                       .seconds = 30}));
        EXPECT_EQ(full.err, std::string("permlist: write error: ") + strerror(ENOSPC) + "\n");
        EXPECT_TRUE(exited(full, 1));
        auto closed =
            harness::run(generator({"-n", n}, {.out = Out::Closed, .max_bytes = FEW_LINES, .seconds = 30}));
        EXPECT_EQ(closed.err, std::string("permlist: write error: ") + strerror(EBADF) + "\n");
        EXPECT_TRUE(exited(closed, 1));
    }
}

// A reader that stops early, as `head` does. With SIGPIPE at its default
// the program ends of it quietly. It has that default from whoever starts
// it, so it is started once more from a test process that ignores SIGPIPE,
// as some shells and CI runners do, whose children must still get the
// default. With SIGPIPE ignored in the program, the failed write is
// reported at once: the rest of -n 20 would take far longer than the run
// is given.
TEST(Permlist, BrokenPipe)
{
    for (auto test_action : {SIG_DFL, SIG_IGN}) {
        SCOPED_TRACE(test_action == SIG_IGN ? "the test ignores SIGPIPE"
                                            : "SIGPIPE at its default in the test");
        struct sigaction action = {}, saved;
        action.sa_handler = test_action;
        sigaction(SIGPIPE, &action, &saved);
        auto quiet = permlist({"-n", "12"}, 2);
        sigaction(SIGPIPE, &saved, nullptr);
        EXPECT_TRUE(killed(quiet, SIGPIPE));
        EXPECT_EQ(quiet.err, "");
    }

    auto r = harness::run(generator({"-n", "20"}, {.setup = [] { signal(SIGPIPE, SIG_IGN); },
                                                   .out = Out::Lines,
                                                   .max_lines = 2,
                                                   .max_bytes = FEW_LINES,
                                                   .seconds = 30}));
    EXPECT_EQ(r.err, std::string("permlist: write error: ") + strerror(EPIPE) + "\n");
    EXPECT_TRUE(exited(r, 1));
}

// Stops and continues are checked on Linux, which says from /proc whether
// the program is asleep and whose sockets show the EINTR below; elsewhere
// these tests are not built.
#ifdef __linux__

// The state letter of a process from /proc: R running, S asleep in a call,
// T stopped, Z ended.
char process_state(pid_t pid)
{
    std::string state = harness::proc_field(pid, "State");
    return state.empty() ? '?' : state[0];
}

// Stops the program and lets it go on (Ctrl-Z, then fg) while it is asleep
// in a write to its full output: the stop ends the write early. Returns
// false, the test failed, when the program ended or did not get there.
bool stop_and_continue(pid_t pid)
{
    auto event = [pid](int which) {
        siginfo_t info;
        info.si_pid = 0;
        return waitid(P_PID, static_cast<id_t>(pid), &info, which | WNOHANG) == 0 && info.si_pid == pid;
    };
    char state = '?';
    if (!harness::wait_until([&] { return (state = process_state(pid)) == 'S' || state == 'Z'; }, 10,
                             "permlist to block writing into its full output"))
        return false;
    if (state == 'Z') {
        ADD_FAILURE() << "permlist ended while its output was still to be read";
        return false;
    }
    return kill(pid, SIGSTOP) == 0 &&
           harness::wait_until([&] { return event(WSTOPPED); }, 10, "permlist to stop") &&
           kill(pid, SIGCONT) == 0 &&
           harness::wait_until([&] { return event(WCONTINUED); }, 10, "permlist to go on");
}

// A job stopped and continued while it writes into a pipe or a socket that
// its reader, stopped too, has let fill: the stop ends the blocked write
// early. A pipe then returns the part it took, a short count; a stream
// socket with a send timeout returns EINTR when it took nothing, although no
// handler ran (signal(7)). Every byte must still arrive, with status 0.
//
// Each round waits for the program to block, stops and continues it, reads
// a little and does it again: the second stop finds a write into a pipe
// that has taken part of its data, and a write into the socket that has
// taken none.
TEST(Permlist, StopsAndContinuesMidWriteLoseNothing)
{
    const std::string want = expected(9);
    for (bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "stream socket with a send timeout" : "pipe");
        int fds[2];
        if (socket) {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            struct timeval timeout = {120, 0};
            ASSERT_EQ(setsockopt(fds[1], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout), 0);
        } else {
            ASSERT_EQ(pipe(fds), 0);
        }
        harness::Running p = harness::start(
            generator({"-n", "9"}, {.out = Out::Given, .out_fd = fds[1], .max_bytes = FEW_LINES}));

        // Four rounds in the first half of the output, while far more than
        // any pipe or socket holds is still to come.
        std::string out;
        auto read_to = [&](size_t bytes, const char *what) {
            return harness::read_until(
                       fds[0], out, [bytes](const std::string &seen) { return seen.size() >= bytes; }, what,
                       30, want.size()) == harness::Read::Enough;
        };
        size_t next_round = 256 << 10, rounds = 0;
        for (; rounds < 4; rounds++, next_round += 1 << 20)
            if (!read_to(next_round, "the output before the next stop") || !stop_and_continue(p.pid) ||
                !read_to(out.size() + 1, "more output after a stop") || !stop_and_continue(p.pid))
                break;
        harness::read_until(
            fds[0], out, [](const std::string &) { return false; }, "the end of the output of permlist -n 9",
            30, want.size());
        close(fds[0]);
        harness::Result r = harness::finish(p, 30);
        EXPECT_EQ(rounds, 4u);
        EXPECT_TRUE(same_output(out, want));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exited(r, 0));
    }
}
#endif

TEST(Permlist, SmallStackDoesNotMatter)
{
    auto small_stack = [] {
        struct rlimit rl = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_STACK, &rl);
    };
    auto r = permlist({"-n", "10000"}, 2, FEW_LINES, small_stack);
    EXPECT_TRUE(same_output(r.out, first_orders(10000, 1)));
    std::string want = expected(8);
    auto whole = permlist({"-n", "8"}, SIZE_MAX, want.size(), small_stack);
    EXPECT_TRUE(same_output(whole.out, want));
    EXPECT_TRUE(exited(whole, 0));
}

// ---- Random command lines ---------------------------------------------

// What the program must do with a command line, worked out independently:
// the options read the POSIX way, the value as strtoll reads it.
struct Verdict {
    bool ok;
    std::string diagnostic; // when not ok
    long long n;            // when ok
    bool from_getopt;       // the diagnostic is the option parser's, worded as glibc's is
};

Verdict judge(const std::vector<std::string> &args)
{
    std::optional<std::string> value;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--" || a.size() < 2 || a[0] != '-')
            break;
        for (size_t j = 1; j < a.size(); j++) {
            if (a[j] != 'n')
                return {false, std::string("permlist: invalid option -- '") + a[j] + "'\n", 0, true};
            if (j + 1 < a.size())
                value = a.substr(j + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return {false, "permlist: option requires an argument -- 'n'\n", 0, true};
            break;
        }
    }
    if (!value)
        return {true, "", 5, false};
    errno = 0;
    long long n = strtoll(value->c_str(), nullptr, 10);
    if (errno == ERANGE ? n > 0 : n > 10000)
        return {false, "permlist: packet count out of range: " + *value + " (the largest is 10000)\n", 0, false};
    if (errno == ERANGE || n < INT_MIN)
        return {false, "permlist: packet count out of range: " + *value + " (the smallest is -2147483648)\n", 0,
                false};
    return {true, "", n, false};
}

std::vector<std::string> random_args(std::mt19937 &rng)
{
    static const char *const tokens[] = {
        "-n",   "--",          "-",           "-x",          "-nn",        "-n-5",  " 12",   "+3",
        "\t-4", "99999999999", "-2147483648", "-2147483649", "4294967296", "10000", "10001", "0",
        "abc",  "7q",          "-n3",         "-n 4",        "-nx",        "--n"};
    std::vector<std::string> args;
    size_t count = rng() % 7;
    for (size_t i = 0; i < count; i++) {
        switch (rng() % 5) {
        case 0:
            args.push_back(tokens[rng() % (sizeof tokens / sizeof *tokens)]);
            break;
        case 1:
            args.push_back("-n");
            [[fallthrough]];
        case 2:
            args.push_back(std::to_string(static_cast<int>(rng() % 20) - 4));
            break;
        case 3:
            args.push_back("-n" + std::to_string(static_cast<int>(rng() % 16) - 3));
            break;
        default: {
            std::string junk;
            for (size_t j = 1 + rng() % 12; j > 0; j--)
                junk += static_cast<char>(1 + rng() % 255);
            args.push_back(junk);
        }
        }
    }
    return args;
}

std::string first_order(long long n)
{
    std::string line = "0: ";
    for (long long i = 0; i < n; i++)
        line += std::to_string(i) + " ";
    return line + "\n";
}

TEST(PermlistCampaign, RandomCommandLines)
{
    std::mt19937 rng(20261218);
    int refused = 0;
    // Under an emulator every run costs a start of the emulator as well: a
    // third of the runs keeps the campaign well inside the test's budget.
#ifdef PROGRAM_LAUNCHER
    const int runs = 1000;
#else
    const int runs = 3000;
#endif
    for (int run = 0; run < runs; run++) {
        std::vector<std::string> args = random_args(rng);
        std::string trace = "run " + std::to_string(run) + ":";
        for (const auto &a : args)
            trace += " [" + a + "]";
        SCOPED_TRACE(trace);
        Verdict v = judge(args);
        auto r = permlist(args, 2);
        ASSERT_FALSE(r.timed_out);
        if (!v.ok) {
            ASSERT_TRUE(exited(r, 1));
            ASSERT_EQ(r.out, "");
            if (v.from_getopt && !GETOPT_WORDING_KNOWN) {
                ASSERT_NE(r.err, "");
            } else {
                ASSERT_EQ(r.err, v.diagnostic);
            }
            refused++;
            continue;
        }
        ASSERT_TRUE(exited(r, 0) || killed(r, SIGPIPE)) << harness::describe(r.status);
        std::string count = v.n > 0 ? factorial(static_cast<int>(v.n)) : "1";
        ASSERT_TRUE(
            same_output(r.out, "1 " + std::to_string(v.n) + " " + count + COMMENT + first_order(v.n)));
        ASSERT_EQ(r.err, "");
    }
    printf("%d random command lines: %d refused, %d run\n", runs, refused, runs - refused);
}

// ---- Small limits -------------------------------------------------------

// Under an address-space limit the program either works or says that memory
// ran out before writing anything; it never crashes. (Sanitizer builds
// reserve far more address space than any such limit allows.)
#ifndef UNDER_SANITIZERS
TEST(PermlistLimits, SmallAddressSpaceGivesACleanReport)
{
    auto limited = [](rlim_t kb) {
        return [kb] {
            struct rlimit as = {kb * 1024, kb * 1024}, stack = {64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_AS, &as);
            setrlimit(RLIMIT_STACK, &stack);
        };
    };
    // The smallest limit at which the program starts at all.
    rlim_t base = 0;
    for (rlim_t kb = 1024; kb <= 65536 && base == 0; kb += 256)
        if (exited(permlist({"-n", "0"}, SIZE_MAX, FEW_LINES, limited(kb)), 0))
            base = kb;
    ASSERT_NE(base, 0u);
    int reports = 0, works = 0;
    for (rlim_t kb = base; kb <= base + 32768; kb += 2048) {
        for (int n : {5, 12, 13, 10000}) {
            SCOPED_TRACE(testing::Message() << kb << " kB, -n " << n);
            auto r = permlist({"-n", std::to_string(n)}, 2, FEW_LINES, limited(kb));
            if (exited(r, 1)) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, std::string("permlist: ") + strerror(ENOMEM) + "\n");
                reports++;
            } else {
                EXPECT_TRUE(exited(r, 0) || killed(r, SIGPIPE)) << harness::describe(r.status);
                EXPECT_TRUE(same_output(r.out, header(n) + first_order(n)));
                works++;
            }
        }
    }
    printf("address-space limits from %lu kB: %d clean reports, %d complete starts\n",
           static_cast<unsigned long>(base), reports, works);
    EXPECT_GT(reports, 0) << "no limit was small enough to matter";
    EXPECT_GT(works, 0);
}
#endif

} // namespace
