// The parts of the harness whose faults the other tests would not show: the
// time budget, which makes a program that hangs fail its test within one
// wait and not once for every wait that follows, and before CTest stops it;
// the checks of how a process ended, on which every other test's verdict
// rests; the reading of /proc; and the words of the failure messages, which
// send whoever reads them to the fault. The tests
// of the budget need one process and this order, as a test binary run
// whole by hand has them, so the tests' build runs this binary whole.

#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A wait gets the time that it asks for while the test has it, and never
// more; all the waits of a test together end with a tenth of CTest's limit
// for the test to spare, so that a hang is reported by the wait that
// awaited it and not cut short by CTest without a word. This test comes
// first and waits for nothing, so that a budget that gives too much fails
// the harness's test at once.
TEST(WaitBudget, AWaitGetsWhatItAsksAndAllEndBeforeTheTestsLimit)
{
    const double limit = TEST_TIMEOUT;
    EXPECT_GT(harness::allowed(0.1), 0.0);
    EXPECT_LE(harness::allowed(0.1), 0.1) << "a wait was allowed more than it asked for";
    const double whole = harness::allowed(1e9);
    EXPECT_LE(whole, 0.9 * limit) << "the waits of one test may take " << whole << " s of the " << limit
                                  << " s after which CTest stops it";
    // A run's own wait is a share of the budget, not a fixed time, which
    // would be too short when a slow build raises the limit, or would pass
    // the whole budget when a quick one lowers it.
    const double run_wait = harness::Run{}.seconds;
    EXPECT_LT(run_wait, whole) << "a run may wait as long as all the waits of its test";
    EXPECT_GE(run_wait, whole / 10) << "a run may wait only " << run_wait << " s of a budget of " << whole;
}

// A wait that runs out fails the test, and a second wait of the same test
// then returns at once, saying why. Asking once whether what it awaits
// holds is not waiting, so the second wait may ask once, but not again.
TEST(WaitBudget, AfterAWaitRunsOutTheTestWaitsNoMore)
{
    // With a budget that gives a wait more than it asks, the wait below
    // would last the whole budget.
    ASSERT_LE(harness::allowed(0.1), 0.1) << "a wait was allowed more than it asked for";
    EXPECT_NONFATAL_FAILURE(
        harness::wait_until([] { return false; }, 0.1, "the first thing that never holds"),
        "waited 0.1 s for the first thing that never holds");
    int asked = 0;
    auto never = [&] {
        if (++asked == 1)
            return false;
        ADD_FAILURE() << "the second wait asked again: it went on waiting after the first had run out";
        return true;
    };
    EXPECT_NONFATAL_FAILURE(
        harness::wait_until(never, harness::TEST_BUDGET / 4, "the second thing"),
        "did not wait for the second thing: an earlier wait of this test ran out of time");
}

// The next test has its whole time again.
TEST(WaitBudget, TheNextTestHasItsTimeAgain)
{
    harness::Result r = harness::run({.path = "/bin/true"});
    EXPECT_TRUE(harness::exited(r, 0));
}

// A wait status in words, for statuses made by real processes.
TEST(FailureMessages, DescribeSaysHowAProcessEnded)
{
    const struct {
        std::function<void()> end;
        std::string words;
    } cases[] = {
        {[] { _exit(0); }, "exited 0"},
        {[] { _exit(3); }, "exited 3"},
        {[] { _exit(255); }, "exited 255"},
        {[] { raise(SIGKILL); }, "killed by SIGKILL"},
        {[] { raise(SIGTERM); }, "killed by SIGTERM"},
        {[] { raise(SIGPIPE); }, "killed by SIGPIPE"},
        // A signal that has no name in the harness's table.
        {[] { raise(SIGVTALRM); }, "killed by signal " + std::to_string(SIGVTALRM)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        harness::Result r = harness::run({.setup = c.end});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(harness::describe(r.status), c.words);
    }

    harness::Running p = harness::start({.setup = [] { raise(SIGSTOP); }});
    int status = 0;
    harness::wait_until([&] { return waitpid(p.pid, &status, WUNTRACED | WNOHANG) == p.pid; },
                        harness::TEST_BUDGET / 8, "the child to stop");
    EXPECT_EQ(harness::describe(status), "stopped by SIGSTOP");
    kill(p.pid, SIGKILL);
    harness::finish(p, harness::TEST_BUDGET / 8);
}

// exited() and killed() on real endings: a process killed by a signal has
// not exited, whatever the bits of its status would read as an exit code
// (0 for every signal, without a core), and one that exited with a
// signal's number was not killed by it. The test's own stop is no ending.
TEST(FailureMessages, ExitedAndKilledTellTheEndingsApart)
{
    const int codes[] = {0, 3, SIGTERM};
    const int signals[] = {SIGTERM, SIGKILL, SIGUSR1};
    const struct {
        const char *what;
        std::function<void()> end;
        int code; // the exit status, or -1
        int sig;  // the signal that killed it, or 0
    } cases[] = {
        {"exit 0", [] { _exit(0); }, 0, 0},
        {"exit 3", [] { _exit(3); }, 3, 0},
        {"exit with SIGTERM's number", [] { _exit(SIGTERM); }, SIGTERM, 0},
        {"SIGTERM", [] { raise(SIGTERM); }, -1, SIGTERM},
        {"SIGKILL", [] { raise(SIGKILL); }, -1, SIGKILL},
        {"SIGUSR1", [] { raise(SIGUSR1); }, -1, SIGUSR1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        harness::Result r = harness::run({.setup = c.end});
        ASSERT_FALSE(r.timed_out);
        for (int code : codes)
            EXPECT_EQ(static_cast<bool>(harness::exited(r, code)), code == c.code) << "exited " << code;
        for (int sig : signals)
            EXPECT_EQ(static_cast<bool>(harness::killed(r, sig)), sig == c.sig)
                << "killed by " << harness::signal_name(sig);
    }

    harness::Result killed = harness::run({.setup = [] { raise(SIGTERM); }});
    EXPECT_STREQ(harness::exited(killed, 0).message(), "it killed by SIGTERM, not exited 0");
    harness::Result exit0 = harness::run({.setup = [] { _exit(0); }});
    EXPECT_STREQ(harness::killed(exit0, SIGTERM).message(), "it exited 0, not killed by SIGTERM");

    harness::Result had_to_stop;
    had_to_stop.status = 0;
    had_to_stop.timed_out = true;
    EXPECT_FALSE(harness::exited(had_to_stop, 0))
        << "a program that the test had to stop passed for one that exited";
}

// Where two outputs part: the line named, counted from 1, and the byte,
// counted from 0, with that line of each.
TEST(FailureMessages, FirstDifferenceNamesTheLineWhereOutputsPart)
{
    const std::string x(100, 'x'), y(100, 'y');
    const struct {
        const char *what;
        std::string got, want, message;
    } cases[] = {
        {"the first byte", "b\n", "a\n", "got 2 of 2 bytes; line 1 differs at byte 0:\n got:  b\n want: a"},
        {"inside a later line", "one\ntwo\nthree\n", "one\ntwo\nthrew\n",
         "got 14 of 14 bytes; line 3 differs at byte 12:\n got:  three\n want: threw"},
        {"the first byte of a line", "one\ntwo\n", "one\nTwo\n",
         "got 8 of 8 bytes; line 2 differs at byte 4:\n got:  two\n want: Two"},
        {"a newline where the other goes on", "one two\n", "one\ntwo\n",
         "got 8 of 8 bytes; line 1 differs at byte 3:\n got:  one two\n want: one"},
        {"ended at a line's start", "one\n", "one\ntwo\n",
         "got 4 of 8 bytes; line 2 differs at byte 4:\n got:  (end)\n want: two"},
        {"ended inside a line", "one\ntw", "one\ntwo\n",
         "got 6 of 8 bytes; line 2 differs at byte 6:\n got:  tw\n want: two"},
        {"longer than wanted", "one\ntwo\n", "one\n",
         "got 8 of 4 bytes; line 2 differs at byte 4:\n got:  two\n want: (end)"},
        {"a long line, shown around the difference", "1 2\n" + x + "b" + y + "\n",
         "1 2\n" + x + "a" + y + "\n",
         "got 206 of 206 bytes; line 2 differs at byte 104:\n got:  ..." + x.substr(0, 40) + "b" +
             y.substr(0, 40) + "...\n want: ..." + x.substr(0, 40) + "a" + y.substr(0, 40) + "..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(harness::first_difference(c.got, c.want), c.message);
        EXPECT_FALSE(harness::same_output(c.got, c.want));
    }
    EXPECT_TRUE(harness::same_output("one\n", "one\n"));
}

// A read that passes its byte limit fails the test, whatever it gives back:
// output longer than a test expects must not pass for the expected output
// cut to its size. Each read is given its limit, which passes, and more,
// which fails; the large sizes take more than one of read_file's reads.
TEST(Reads, ReadFileFailsAFileLongerThanItsLimit)
{
    const struct {
        size_t size, limit;
    } cases[] = {{10, 10}, {11, 10}, {1, 0}, {200000, 200000}, {200001, 200000}, {300000, 100000}};
    const std::string dir = harness::make_temp_dir(), path = dir + "/file";
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.limit << " at most");
        harness::write_file(path, std::string(c.size, 'x'));
        std::string got;
        if (c.size <= c.limit) {
            got = harness::read_file(path, c.limit);
        } else {
            EXPECT_NONFATAL_FAILURE(got = harness::read_file(path, c.limit), "holds more than the " +
                                                                                 std::to_string(c.limit) +
                                                                                 " bytes expected at most");
        }
        EXPECT_EQ(got, std::string(std::min(c.size, c.limit), 'x'));
    }
    harness::remove_dir(dir);
}

TEST(Reads, ReadUntilFailsWhenMoreThanItsLimitComes)
{
    const struct {
        size_t size, limit;
        harness::Read end;
    } cases[] = {
        {10, 10, harness::Read::Ended},
        {11, 10, harness::Read::TooMuch},
        {1, 0, harness::Read::TooMuch},
        {4096, 4095, harness::Read::TooMuch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.limit << " at most");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << strerror(errno);
        const std::string data(c.size, 'x');
        ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fds[1]);
        std::string seen;
        harness::Read end = harness::Read::Enough;
        auto never = [](const std::string &) { return false; };
        auto read_all = [&] {
            end = harness::read_until(fds[0], seen, never, "what never comes", harness::TEST_BUDGET / 8,
                                      c.limit);
        };
        if (c.end == harness::Read::TooMuch) {
            EXPECT_NONFATAL_FAILURE(read_all(), "more than " + std::to_string(c.limit) +
                                                    " bytes came while waiting for what never comes");
        } else {
            read_all();
        }
        close(fds[0]);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(seen, data.substr(0, c.limit));
    }
}

// The check of a program's writes, on records made up to pass it and to
// fail it once each way, against an output of twenty 10-byte lines in
// blocks of 40 bytes: only the last write may leave room for a line more,
// and a failed write ends what is checked.
TEST(Writes, WholeLinesUpToABlockFailsEachWayOnce)
{
    std::string text;
    for (int i = 0; i < 20; i++)
        text += "line " + std::to_string(1000 + i) + "\n";
    ASSERT_EQ(text.size(), 200u);
    auto whole = [](std::initializer_list<size_t> sizes) {
        std::vector<harness::Write> writes;
        for (size_t n : sizes)
            writes.push_back({n, static_cast<long>(n), true});
        return writes;
    };
    auto with = [](std::vector<harness::Write> writes, size_t i, harness::Write w) {
        writes[i] = w;
        return writes;
    };
    const struct {
        const char *what;
        std::vector<harness::Write> writes;
        const char *message; // empty: it passes
    } cases[] = {
        {"full blocks", whole({40, 40, 40, 40, 40}), ""},
        {"the last short of a block", whole({40, 40, 40, 40, 20}), ""},
        {"a failed write ends the check", with(whole({40, 20, 40}), 2, {40, -1, true}), ""},
        {"one line short of a full block", whole({30, 40, 40, 40, 40, 10}),
         "write 1 of 6, 30 bytes from byte 0: the next line, of 10 bytes, would have fit"},
        {"a short write just before the last", whole({40, 40, 40, 40, 20, 20}),
         "write 5 of 6, 20 bytes from byte 160: the next line, of 10 bytes, would have fit"},
        {"a write of nothing", whole({40, 0, 40}),
         "write 2 of 3, 0 bytes from byte 40: it asked for nothing"},
        {"more than the output", whole({40, 40, 40, 40, 50}),
         "write 5 of 5, 50 bytes from byte 160: more than the output holds"},
        {"a write taken short", with(whole({40, 40}), 1, {40, 39, true}),
         "write 2 of 2, 40 bytes from byte 40: it took 39, with nothing injected"},
        {"bytes that end inside a line", with(whole({40, 40}), 0, {40, 40, false}),
         "write 1 of 2, 40 bytes from byte 0: its bytes end inside a line"},
        {"a write that ends inside a line of the output", whole({35, 40}),
         "write 1 of 2, 35 bytes from byte 0: it ends inside a line of the output"},
        {"more than a block, of more than one line", whole({40, 50}),
         "write 2 of 2, 50 bytes from byte 40: more than 40 bytes, and 5 lines"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::AssertionResult r = harness::whole_lines_up_to(c.writes, text, 40);
        EXPECT_EQ(static_cast<bool>(r), *c.message == '\0');
        EXPECT_STREQ(r.message(), c.message);
    }
    // A line longer than the block goes alone.
    const std::string long_lines = std::string(49, 'a') + "\n" + std::string(59, 'b') + "\n" + "c\n";
    EXPECT_TRUE(harness::whole_lines_up_to(whole({50, 60, 2}), long_lines, 40));
    EXPECT_FALSE(harness::whole_lines_up_to(whole({50, 62}), long_lines, 40));
}

// proc_field() reads a field where its line starts, and the process's name,
// the first field, can hold anything that a line holds: a field's name and
// a value, or a newline (which the system writes as "\n") before them. Each
// name here is that of a link to sleep, which the system gives the process
// that it starts.
TEST(ProcField, AFieldIsReadAtItsLineNotFromTheProgramsName)
{
    const struct {
        std::string name, shown; // the program's name, and as the Name field shows it
    } cases[] = {
        {"PPid: 1", "PPid: 1"},
        {"x\nState: Z", "x\\nState: Z"},
    };
    const std::string dir = harness::make_temp_dir();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(symlink("/bin/sleep", path.c_str()), 0) << strerror(errno);
        harness::Running p = harness::start({.path = path, .argv = {c.name, "1000"}});
        std::string name;
        harness::wait_until([&] { return (name = harness::proc_field(p.pid, "Name")) == c.shown; },
                            harness::TEST_BUDGET / 8, "the program to be called " + c.shown + " in /proc");
        EXPECT_EQ(name, c.shown);
        EXPECT_EQ(harness::proc_field(p.pid, "PPid"), std::to_string(getpid()));
        std::string state = harness::proc_field(p.pid, "State");
        EXPECT_TRUE(state.rfind("S (", 0) == 0 || state.rfind("R (", 0) == 0) << "State: " << state;
        EXPECT_EQ(harness::proc_field(p.pid, "NoSuchField"), "");
        kill(p.pid, SIGKILL);
        harness::finish(p, harness::TEST_BUDGET / 8);
    }
    harness::remove_dir(dir);
}

} // namespace
