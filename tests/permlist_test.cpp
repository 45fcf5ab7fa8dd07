// The packet-order generator, black-box: command lines in; exact output,
// diagnostics and status out.

#include "harness.h"
#include "write_limits.h"

// The line loop, for the one figure of it that a test must follow (below).
#define LINES_TARGET
#include "lines_generic.h"
#include "lines_loop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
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

// What this test binary's command line sets (main, at the end): the version
// of the line loop that every run of the generator forces (PERMLIST_SIMD),
// empty for the program's own choice; and the launcher that runs the
// generator and versions_here, an emulator's command line whose last word
// is its option that sets the program's argv[0], empty to run them directly.
std::string forced_version;
std::vector<std::string> launcher;

// `run` as the launcher starts it: the launcher's words, then the program's
// argv[0], its path and its arguments.
harness::Run launched(harness::Run run)
{
    if (launcher.empty())
        return run;
    std::vector<std::string> argv = launcher;
    argv.push_back(run.argv.empty() ? run.path : run.argv[0]);
    argv.push_back(run.path);
    if (!run.argv.empty())
        argv.insert(argv.end(), run.argv.begin() + 1, run.argv.end());
    if (run.name.empty())
        run.name = run.argv.empty() ? run.path : run.argv[0];
    run.path = launcher[0];
    run.argv = argv;
    return run;
}

// The environment of every run of the program: the forced version, if any,
// and a heap whose fresh memory is filled with non-zero bytes (glibc's
// MALLOC_PERTURB_; other C libraries ignore it), so that output that depends
// on bytes never written shows.
void program_environment()
{
    if (!forced_version.empty())
        setenv("PERMLIST_SIMD", forced_version.c_str(), 1);
    else
        unsetenv("PERMLIST_SIMD");
    setenv("MALLOC_PERTURB_", "165", 1);
}

// The generator with `args`, invoked as `argv0`, in the environment of every
// run; where its output goes, its limits and a set-up of its own as `run`
// says.
harness::Run generator(const std::vector<std::string> &args, harness::Run run,
                       const std::string &argv0 = "permlist")
{
    run.path = PERMLIST_BIN;
    run.argv = {argv0};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.setup = [setup = run.setup] {
        program_environment();
        if (setup)
            setup();
    };
    return launched(run);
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
        if (forced_version.empty())
            return;
        auto r = permlist({"-n", "0"});
        if (r.err.find("not supported by this processor") != std::string::npos)
            GTEST_SKIP() << "PERMLIST_SIMD=" << forced_version << " does not run here: " << r.err;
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

// The header for n packets. The count of orders is 1, the empty product,
// for every n of 1 or less, negative ones included.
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

// The first order of n packets, 0 to n-1: none at all for n of 0 or less,
// whose one line holds the node alone.
std::vector<int> first_order(int n)
{
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<int>(i);
    return order;
}

// The header and the first `orders` order lines for n packets (all of them
// when they are fewer), enumerated independently.
std::string first_orders(int n, size_t orders)
{
    std::vector<int> order = first_order(n);
    std::string s = header(n);
    for (size_t i = 0; i < orders; i++) {
        s += order_line(order);
        if (!std::next_permutation(order.begin(), order.end()))
            break;
    }
    return s;
}

// The whole output for n packets.
std::string expected(int n)
{
    return first_orders(n, SIZE_MAX);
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
        std::vector<int> order = first_order(n);
        std::string want = header(n) + order_line(order);
        std::swap(order[static_cast<size_t>(n) - 1], order[static_cast<size_t>(n) - 2]);
        want += order_line(order);
        EXPECT_TRUE(same_output(r.out, want));
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(killed(r, SIGPIPE));
    }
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
// copied in a loop past that, or through the C library past some length
// (HeadsOnBothSidesOfTheLibraryCopy below); and it ends the line in one or two stores that hold its last five
// packets, from a table of 16-byte texts while every packet is below 100
// and of 32-byte ones above. Where the last five packets have texts of
// different widths, one shuffle mask (or list of places) of many serves
// each line. The counts below stand on both sides of those places: one
// store and just over it, two pieces and three, the pieces that the
// registers hold in each build and one more (4 and 5 in 32-bit x86, 12 and
// 13 in 64-bit x86, of 16 or 32 bytes), the most pieces stored at fixed
// places and one more, the last count below 100 and the first above, the
// widths of the texts mixed at the end, and both sides of the head lengths
// from which a version copies through the C library (512 bytes in 64-bit
// code, and the 384 and 1024 of earlier builds). The rows name only their counts, from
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

// The versions whose moves are 16 bytes hand a line's head, all of it but
// its end, to the C library's copy from a length on: 512 bytes in 64-bit
// code, 4096 in 32-bit code, where the library's copy gains on the loop's
// only from some pages. The test states the length, and the build holds
// the loop to it, so that the counts below move when the loop's length
// does.
constexpr size_t LIBRARY_COPY_FROM = UINTPTR_MAX > UINT32_MAX ? 512 : 4096;
static_assert(Loop<Generic<0>>::LIBRARY_MIN == LIBRARY_COPY_FROM,
              "the loop hands heads to the C library from another length than this test's: "
              "take the test's to it");

// From 100 packets on, the end holds the last five packets and the newline
// in two 16-byte stores, so the head is the line less 32 bytes. The counts
// whose heads stand just below the threshold of this build and at or just
// above it, many groups each, must be exact.
TEST(PermlistOutput, HeadsOnBothSidesOfTheLibraryCopy)
{
    const size_t threshold = LIBRARY_COPY_FROM;
    auto head = [](int n) { return line_length(n) - 32; };
    int below = 100;
    while (head(below + 1) < threshold)
        below++;
    for (int n : {below, below + 1}) {
        size_t lines = (8u << 20) / line_length(n);
        SCOPED_TRACE(testing::Message()
                     << "-n " << n << ", heads of " << head(n) << " bytes, the copy's from " << threshold);
        std::string want = first_orders(n, lines);
        auto r = permlist({"-n", std::to_string(n)}, lines + 1, want.size());
        EXPECT_TRUE(same_output(r.out, want));
        EXPECT_EQ(r.err, "");
    }
    EXPECT_LT(head(below), threshold);
    EXPECT_GE(head(below + 1), threshold);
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

// The README and the manual page give a command that checks the orders'
// order over a whole output: version order, which compares runs of digits
// as numbers. At 11 packets, the first count with a two-digit packet, the
// text's bytes put 10 before 9, so a check of the bytes would fail there,
// as one that kept the header would at once. Each command runs as the
// documents give it, through the shell, with a `permlist` first on the
// search path that starts the generator as every run of these tests does.
TEST(Permlist, OrdersPassTheDocumentsCheckOfTheirOrder)
{
    const std::string check = "permlist -n 11 | tail -n +2 | sort -c -V";
    for (const char *path : {README_PATH, MANUAL_PATH}) {
        std::string text = harness::read_file(path, 1 << 20), plain;
        for (size_t i = 0; i < text.size(); i++) // a manual page's hyphens are "\-"
            if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-'))
                plain += text[i];
        EXPECT_NE(plain.find(check), std::string::npos) << path << " does not give the command " << check;
    }
    const std::string dir = harness::make_temp_dir();
    // The generator's path, or the launcher's, and the words after argv[0].
    harness::Run run = generator({}, {});
    std::string script = "#!/bin/sh\nexec '" + run.path + "'";
    for (size_t i = 1; i < run.argv.size(); i++)
        script += " '" + run.argv[i] + "'";
    harness::write_file(dir + "/permlist", script + " \"$@\"\n", 0755);
    const struct {
        std::string command, err; // err: a part of the report, for a check that fails
        int status;
    } cases[] = {
        {check, "", 0},
        {"permlist -n 11 | tail -n +2 | LC_ALL=C sort -c", "0: 0 1 2 3 4 5 6 7 8 10 9 ", 1},
        {"permlist -n 11 | sort -c -V", "0: 0 1 2 3 4 5 6 7 8 9 10 ", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        auto r = harness::run({.path = "/bin/sh",
                               .argv = {"sh", "-c", c.command},
                               .setup =
                                   [&dir, setup = run.setup] {
                                       setup();
                                       const char *path = getenv("PATH");
                                       setenv("PATH", (dir + ":" + (path != nullptr ? path : "")).c_str(), 1);
                                   },
                               .max_bytes = 1 << 16,
                               .seconds = harness::TEST_BUDGET / 2});
        EXPECT_EQ(r.out, "");
        if (c.err.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(exited(r, c.status));
    }
    harness::remove_dir(dir);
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
        EXPECT_TRUE(same_output(r.out, header(c.n)));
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
        {"10001", large},        {"2147483647", large},
        {"2147483648", large},   {"99999999999999999999999", large},
        {" +10001x", large},     {"-2147483649", small},
        {"-21474836480", small}, {"-99999999999999999999", small},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        auto r = permlist({"-n", c.value});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("permlist: packet count out of range: ") + c.value + c.range);
        EXPECT_TRUE(exited(r, 1));
    }
    // The name in the report is the one the program was invoked by.
    auto r = harness::run(generator({"-n", "20000"}, {.out = Out::Lines, .max_bytes = FEW_LINES}, "./gen"));
    EXPECT_EQ(r.err, "./gen: packet count out of range: 20000" + large);
}

// Every name of the line loop's versions, and what the tests' model of the
// processor that the program runs on says of it (versions_here, run as the
// program is, through the emulator of an emulated processor): "runs",
// "lacks" or "not-built".
std::vector<std::pair<std::string, std::string>> versions_here()
{
    harness::Result r = harness::run(launched({.path = VERSIONS_HERE_BIN, .max_bytes = 4096, .seconds = 30}));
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

// What a build for each kind of processor carries, best first: the tests'
// own table, so that a build that lost a version shows, where everything
// that reads the list of versions would agree with it.
std::vector<std::string> carried_by_table()
{
#if defined(__x86_64__) || defined(__i386__)
    return {"avx2", "ssse3", "none"};
#elif defined(__aarch64__)
    return {"neon", "none"};
#else
    return {"none"};
#endif
}

// The build's own list (PERMLIST_VERSIONS, which the tests' build and the
// benchmark use), versions_here, and the program, which refuses a name it
// does not carry, all carry what the table says and nothing else.
TEST(PermlistVersions, EachBuildCarriesWhatTheTablesProcessorGets)
{
    const std::vector<std::string> want = carried_by_table();
    std::vector<std::string> listed;
    std::istringstream words(CARRIED_VERSIONS);
    for (std::string word; words >> word;)
        listed.push_back(word);
    EXPECT_EQ(listed, want) << "PERMLIST_VERSIONS, what the build says it carries";

    std::vector<std::string> names = {"avx2", "ssse3", "neon", "none"};
    for (const auto &[name, state] : versions_here()) {
        SCOPED_TRACE("versions_here: " + name + " " + state);
        bool in_table = std::find(want.begin(), want.end(), name) != want.end();
        EXPECT_EQ(state != "not-built", in_table);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    for (const std::string &name : names) {
        SCOPED_TRACE("PERMLIST_SIMD=" + name);
        bool in_table = std::find(want.begin(), want.end(), name) != want.end();
        auto r =
            permlist({"-n", "3"}, SIZE_MAX, FEW_LINES, [name] { setenv("PERMLIST_SIMD", name.c_str(), 1); });
        bool refused_as_missing = r.err == "permlist: PERMLIST_SIMD=" + name + ": not in this build\n";
        EXPECT_EQ(refused_as_missing, !in_table) << r.err;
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

// ---- Writes -------------------------------------------------------------

// The write library (write_inject.cpp) in the generator, set up as
// `settings` say. AddressSanitizer wants to be the first library loaded, so
// a sanitizer build is told to accept the one loaded before it.
std::function<void()> with_writes(const std::vector<std::pair<std::string, std::string>> &settings)
{
    return [settings] {
        setenv("LD_PRELOAD", WRITE_LIB, 1);
        const char *asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string("verify_asan_link_order=0:") + (asan ? asan : "")).c_str(), 1);
        for (const auto &[name, value] : settings)
            setenv(name.c_str(), value.c_str(), 1);
    };
}

// What the write library recorded of a run: each write to standard output,
// and each request to widen a pipe, the descriptor and the size asked for.
using harness::Write;
struct Widening {
    int fd;
    long size;
    bool operator==(const Widening &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Widening &w)
{
    return os << "widen descriptor " << w.fd << " to " << w.size << " bytes";
}
struct Record {
    std::vector<Write> writes;
    std::vector<Widening> widened;
};

Record read_record(const std::string &path)
{
    Record rec;
    const std::string text = harness::read_file(path);
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
        nl = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, nl - at);
        unsigned long asked = 0;
        int ends_line = 0, used = -1;
        Write w = {};
        Widening widening = {};
        if (sscanf(line.c_str(), "write %lu %ld %d%n", &asked, &w.took, &ends_line, &used) == 3 &&
            used == static_cast<int>(line.size())) {
            w.asked = asked;
            w.ends_line = ends_line != 0;
            rec.writes.push_back(w);
        } else if (sscanf(line.c_str(), "widen %d %ld%n", &widening.fd, &widening.size, &used) == 2 &&
                   used == static_cast<int>(line.size())) {
            rec.widened.push_back(widening);
        } else {
            ADD_FAILURE() << "a line of the write library's record that this test cannot read: " << line;
        }
    }
    EXPECT_FALSE(rec.writes.empty()) << "the write library recorded no write";
    return rec;
}

// Runs the generator with its writes recorded.
struct Recorded {
    harness::Result result;
    Record record;
};

Recorded recorded(const std::vector<std::string> &args, harness::Run run,
                  std::vector<std::pair<std::string, std::string>> settings = {})
{
    std::string dir = harness::make_temp_dir();
    settings.push_back({"WRITE_RECORD", dir + "/record"});
    run.setup = with_writes(settings);
    Recorded r = {harness::run(generator(args, run)), {}};
    r.record = read_record(dir + "/record");
    harness::remove_dir(dir);
    return r;
}

// Whether the writes of a run under WRITE_SHORT=mode were cut as the write
// library says it cuts them: in "one" and "prime" every fourth call is
// interrupted and every other takes one byte, or at most 4093; in
// "random" each call that is not interrupted takes from one byte to all.
testing::AssertionResult injected_as(const std::string &mode, const std::vector<Write> &writes)
{
    const size_t most = mode == "one" ? 1 : mode == "prime" ? 4093 : SIZE_MAX;
    size_t call = 0;
    for (const Write &w : writes) {
        call++;
        auto fails = [&] {
            return testing::AssertionFailure() << "call " << call << " of " << writes.size() << ", of "
                                               << w.asked << " bytes, took " << w.took << ": ";
        };
        if (w.took < 0) {
            if (mode != "random" && call % 4 != 0)
                return fails() << "only every fourth call is interrupted";
            continue;
        }
        if (mode != "random" && call % 4 == 0)
            return fails() << "every fourth call is interrupted";
        if (w.took == 0 || static_cast<size_t>(w.took) > std::min(w.asked, most))
            return fails() << "more than the mode lets it, or nothing";
        if (mode != "random" && static_cast<size_t>(w.took) != std::min(w.asked, most))
            return fails() << "less than the mode lets it";
    }
    return testing::AssertionSuccess();
}

// Writes that take only part of what they are asked, down to one byte, or
// are interrupted before they take anything, as a pipe's are when a
// stopped reader is continued, and some file systems': every byte must still
// arrive, once and in order. -n 3 is one write; -n 8, 806 KB, about a
// hundred writes into a pipe and four into a file. The record shows that
// the writes were cut as the mode says, that each mode both cut some
// writes short and interrupted some, and that every byte went through
// the writes that were cut.
TEST(PermlistWrites, ShortAndInterruptedWritesLoseNothing)
{
    for (const char *mode : {"one", "prime", "random"}) {
        size_t short_writes = 0, interrupted = 0;
        for (int n : {3, 8}) {
            const std::string want = expected(n);
            for (bool pipe : {true, false}) {
                SCOPED_TRACE(testing::Message() << "WRITE_SHORT=" << mode << ", -n " << n << " into a "
                                                << (pipe ? "pipe" : "file"));
                // The record is a file that the program writes, under the
                // limit of its files: a line of at most 24 bytes for each
                // call, four calls for every three bytes in "one".
                Recorded r = recorded(
                    {"-n", std::to_string(n)},
                    {.out = pipe ? Out::Lines : Out::File, .max_bytes = 32 * want.size(), .seconds = 120},
                    {{"WRITE_SHORT", mode}});
                EXPECT_TRUE(same_output(r.result.out, want));
                EXPECT_EQ(r.result.err, "");
                EXPECT_TRUE(exited(r.result, 0));
                EXPECT_TRUE(injected_as(mode, r.record.writes));
                size_t taken = 0;
                for (const Write &w : r.record.writes) {
                    taken += w.took > 0 ? static_cast<size_t>(w.took) : 0;
                    short_writes += w.took > 0 && static_cast<size_t>(w.took) < w.asked;
                    interrupted += w.took < 0;
                }
                EXPECT_EQ(taken, want.size()) << "bytes that the write calls took";
            }
        }
        EXPECT_GT(short_writes, 0u) << "no write was cut short in WRITE_SHORT=" << mode;
        EXPECT_GT(interrupted, 0u) << "no write was interrupted in WRITE_SHORT=" << mode;
    }
}

// Whether the program asks for a wider pipe: on Linux, with F_SETPIPE_SZ;
// not with the paths for other systems.
#if defined(__linux__) && !defined(NON_LINUX_PATHS)
const std::vector<Widening> PIPE_WIDENED = {{STDOUT_FILENO, static_cast<long>(DOCUMENTED_PIPE_SIZE)}};
#else
const std::vector<Widening> PIPE_WIDENED = {};
#endif

// The writes into a pipe, a socket and a file, at short lines (-n 3, all
// in one write; -n 9, 8 MB) and at lines longer than the block for a pipe
// (-n 2000, 8,894 bytes): whole lines each, at most the documented bytes or
// one line alone, as many as fit; and standard output widened, where it is
// a pipe and the program does that, whatever the output's size. The long
// lines go on without end: the readers stop, and the file's writes are
// made to fail after some blocks.
TEST(PermlistWrites, WholeLinesUpToTheDocumentedSizes)
{
    const int long_lines = 2000;
    ASSERT_GT(line_length(long_lines), DOCUMENTED_PIPE_WRITE);
    const size_t long_read = 40 * line_length(long_lines);
    for (const char *sink : {"pipe", "socket", "file"}) {
        for (int n : {3, 9, long_lines}) {
            SCOPED_TRACE(testing::Message() << "-n " << n << " into a " << sink);
            const bool whole = n != long_lines, file = strcmp(sink, "file") == 0;
            const std::string short_text = whole ? expected(n) : "";
            Recorded r;
            if (strcmp(sink, "pipe") == 0) {
                r = recorded({"-n", std::to_string(n)}, {.out = Out::Lines,
                                                         .max_lines = whole ? SIZE_MAX : 40,
                                                         .max_bytes = whole ? short_text.size() : 8 << 20});
            } else if (!file) {
                int fds[2];
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
                std::string dir = harness::make_temp_dir();
                harness::Run run = generator({"-n", std::to_string(n)},
                                             {.setup = with_writes({{"WRITE_RECORD", dir + "/record"}}),
                                              .out = Out::Given,
                                              .out_fd = fds[1]});
                harness::Running p = harness::start(run);
                std::string out;
                size_t want_bytes = whole ? short_text.size() : long_read;
                harness::read_until(
                    fds[0], out, [want_bytes](const std::string &seen) { return seen.size() >= want_bytes; },
                    "the output from the socket", 60, whole ? want_bytes : 8 << 20);
                close(fds[0]);
                r.result = harness::finish(p, 60);
                r.result.out = out;
                r.record = read_record(dir + "/record");
                harness::remove_dir(dir);
            } else {
                r = recorded(
                    {"-n", std::to_string(n)},
                    {.out = Out::File, .max_bytes = whole ? short_text.size() : 8 << 20},
                    whole ? std::vector<std::pair<std::string, std::string>>{}
                          : std::vector<std::pair<std::string, std::string>>{{"WRITE_FAIL", "ENOSPC:8"}});
            }
            if (whole) {
                EXPECT_TRUE(same_output(r.result.out, short_text));
                EXPECT_TRUE(exited(r.result, 0));
            } else if (file) {
                EXPECT_TRUE(exited(r.result, 1));
                EXPECT_EQ(r.record.writes.size(), 9u) << "eight writes, then the one that failed";
            } else if (!file && strcmp(sink, "pipe") != 0) {
                // A socket closed with data unread is reset: the next write
                // fails with ECONNRESET, which is reported, or with EPIPE.
                EXPECT_TRUE(killed(r.result, SIGPIPE) || exited(r.result, 1))
                    << harness::describe(r.result.status);
            } else {
                EXPECT_TRUE(killed(r.result, SIGPIPE));
            }
            size_t asked = 0;
            for (const Write &w : r.record.writes)
                asked += w.asked;
            std::string text = whole ? short_text : first_orders(n, asked / line_length(n) + 2);
            EXPECT_TRUE(text.starts_with(r.result.out)) << "what arrived is not the output's start";
            EXPECT_TRUE(harness::whole_lines_up_to(r.record.writes, text,
                                                   file ? DOCUMENTED_FILE_WRITE : DOCUMENTED_PIPE_WRITE));
            EXPECT_EQ(r.record.widened, strcmp(sink, "pipe") == 0 ? PIPE_WIDENED : std::vector<Widening>{});
        }
    }
}

// A write that fails for good after some blocks, as a failing or full disk's
// does: the program stops at once with one report in the error's own words
// and status 1, and the blocks written before it arrived whole.
TEST(PermlistWrites, AFailureAfterSomeBlocksIsReportedOnce)
{
    const std::string want = expected(9);
    const struct {
        const char *name;
        int error;
    } failures[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}};
    for (const auto &f : failures) {
        for (bool pipe : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << f.name << " after three writes into a " << (pipe ? "pipe" : "file"));
            Recorded r = recorded(
                {"-n", "9"}, {.out = pipe ? Out::Lines : Out::File, .max_bytes = want.size(), .seconds = 30},
                {{"WRITE_FAIL", std::string(f.name) + ":3"}});
            EXPECT_EQ(r.result.err, std::string("permlist: write error: ") + strerror(f.error) + "\n");
            EXPECT_TRUE(exited(r.result, 1));
            ASSERT_EQ(r.record.writes.size(), 4u) << "three writes, then the one that failed, and no other";
            EXPECT_EQ(r.record.writes[3].took, -1);
            size_t taken = 0;
            for (size_t i = 0; i < 3; i++)
                taken += r.record.writes[i].asked;
            EXPECT_TRUE(same_output(r.result.out, want.substr(0, taken)));
        }
    }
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
        return {false, "permlist: packet count out of range: " + *value + " (the largest is 10000)\n", 0,
                false};
    if (errno == ERANGE || n < INT_MIN)
        return {false, "permlist: packet count out of range: " + *value + " (the smallest is -2147483648)\n",
                0, false};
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

TEST(PermlistCampaign, RandomCommandLines)
{
    std::mt19937 rng(20261218);
    int refused = 0;
    // Under an emulator every run costs a start of the emulator as well: a
    // third of the runs keeps the campaign well inside the test's budget.
    const int runs = launcher.empty() ? 3000 : 1000;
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
        ASSERT_TRUE(same_output(r.out, first_orders(static_cast<int>(v.n), 1)));
        ASSERT_EQ(r.err, "");
    }
    printf("%d random command lines: %d refused, %d run\n", runs, refused, runs - refused);
}

// ---- Small limits -------------------------------------------------------

// Under an address-space limit the program either works or says that memory
// ran out before writing anything; it never crashes.
#ifdef UNDER_SANITIZERS
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST(PermlistLimits, SmallAddressSpaceGivesACleanReport)
{
    if (SANITIZED)
        GTEST_SKIP() << "a sanitizer build reserves far more address space than any limit that matters here";
    if (!launcher.empty())
        GTEST_SKIP() << "under an emulator the limit holds the emulator's own memory and the room it "
                        "reserves for the program too, so the program cannot start within a limit that "
                        "matters here";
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
                EXPECT_TRUE(same_output(r.out, first_orders(n, 1)));
                works++;
            }
        }
    }
    printf("address-space limits from %lu kB: %d clean reports, %d complete starts\n",
           static_cast<unsigned long>(base), reports, works);
    EXPECT_GT(reports, 0) << "no limit was small enough to matter";
    EXPECT_GT(works, 0);
}

} // namespace

// The arguments of this binary, after GoogleTest's own: --simd=NAME forces
// that version in every run of the generator, and --launcher=WORDS runs the
// programs through an emulator's command line, whose last word is its
// option that sets the program's argv[0].
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.starts_with("--simd=")) {
            forced_version = arg.substr(7);
        } else if (arg.starts_with("--launcher=")) {
            std::istringstream words(arg.substr(11));
            launcher.clear();
            for (std::string word; words >> word;)
                launcher.push_back(word);
        } else {
            fprintf(stderr, "%s: unknown argument %s (--simd=NAME, --launcher=WORDS)\n", argv[0], argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
