// The parts of the harness whose faults the other tests would not show: the
// time budget, which makes a program that hangs fail its test within one
// wait and not once for every wait that follows, and the words of the
// failure messages, which send whoever reads them to the fault. The tests
// of the budget need one process and this order, as a test binary run
// whole by hand has them, so the tests' build runs this binary whole.

#include "harness.h"

#include <csignal>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace
{

// A wait that runs out fails the test, and a second wait of the same test
// then returns at once, saying why. Asking once whether what it awaits
// holds is not waiting, so the second wait may ask once, but not again.
TEST(WaitBudget, AfterAWaitRunsOutTheTestWaitsNoMore)
{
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
        harness::wait_until(never, 60, "the second thing"),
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
    harness::wait_until([&] { return waitpid(p.pid, &status, WUNTRACED | WNOHANG) == p.pid; }, 30,
                        "the child to stop");
    EXPECT_EQ(harness::describe(status), "stopped by SIGSTOP");
    kill(p.pid, SIGKILL);
    harness::finish(p, 30);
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

} // namespace
