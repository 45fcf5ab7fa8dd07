// The error routines, called in a child process so that exits, aborts and
// the exact bytes on both streams can be checked.

#include "error_func.h"
#include "harness.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using harness::exited;
using harness::killed;

namespace
{

// Runs fn in a child process with its standard output and error captured,
// into one file when `merged`, so that their order can be checked.
harness::Result run_fn(const std::function<void()> &fn, bool merged = false)
{
    return harness::run({.setup = fn,
                         .err = merged ? harness::Err::Merged : harness::Err::File,
                         .seconds = harness::TEST_BUDGET / 8,
                         .name = "the child calling the routines"});
}

const std::string ENOENT_TEXT = strerror(ENOENT);
const std::string EAGAIN_TEXT = strerror(EAGAIN);

// What each routine writes and how it ends, for one message and errno.
struct RoutineCase {
    const char *name;
    void (*call)(const char *);
    bool suffix;
    int exit_code; // -1: aborts
};

void call_ret(const char *m)
{
    err_ret("%s", m);
}
void call_sys(const char *m)
{
    err_sys("%s", m);
}
void call_dump(const char *m)
{
    err_dump("%s", m);
}
void call_msg(const char *m)
{
    err_msg("%s", m);
}
void call_quit(const char *m)
{
    err_quit("%s", m);
}

// What standard error holds after the report of a process that aborted:
// nothing natively; under qemu-user, which runs these tests on another
// machine, its note that the process it ran died of SIGABRT.
#ifdef UNDER_EMULATOR
const std::string AFTER_ABORT = "qemu: uncaught target signal 6 (Aborted) - core dumped\n";
#else
const std::string AFTER_ABORT;
#endif

const RoutineCase ROUTINES[] = {
    {"err_ret", call_ret, true, 0},  {"err_sys", call_sys, true, 1},    {"err_dump", call_dump, true, -1},
    {"err_msg", call_msg, false, 0}, {"err_quit", call_quit, false, 1},
};

TEST(ErrorRoutines, EachWritesItsLineAndEndsAsDocumented)
{
    for (const RoutineCase &rc : ROUTINES) {
        SCOPED_TRACE(rc.name);
        auto r = run_fn([&] {
            errno = EAGAIN;
            rc.call("fork error");
        });
        std::string want = rc.suffix ? "fork error:" + EAGAIN_TEXT + "\n" : "fork error\n";
        EXPECT_EQ(r.err, want + (rc.exit_code < 0 ? AFTER_ABORT : ""));
        EXPECT_EQ(r.out, "");
        if (rc.exit_code < 0)
            EXPECT_TRUE(killed(r, SIGABRT));
        else
            EXPECT_TRUE(exited(r, rc.exit_code));
    }
}

TEST(ErrorRoutines, FatalOnesDieAsDeathTests)
{
#ifdef UNDER_EMULATOR
    GTEST_SKIP() << "GoogleTest's threadsafe death tests execute the test binary again, which the system "
                    "cannot run without the emulator; EachWritesItsLineAndEndsAsDocumented checks the same "
                    "endings through fork";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((errno = ENOENT, err_sys("open %s", "x")), testing::ExitedWithCode(1),
                "^open x:" + ENOENT_TEXT + "\n$");
    EXPECT_EXIT((errno = ENOENT, err_quit("usage")), testing::ExitedWithCode(1), "^usage\n$");
    EXPECT_DEATH((errno = ENOENT, err_dump("core")), "^core:" + ENOENT_TEXT + "\n$");
    EXPECT_EXIT((errno = ENOENT, err_dump("core")), testing::KilledBySignal(SIGABRT), "");
}

// The exact bytes of reports in the cases where a formatter could go wrong,
// each made in a child of its own. In the merged rows standard output and
// error share one file, so that their order shows.
TEST(ErrorRoutines, ReportsHoldExactlyTheirMessageSuffixAndNewline)
{
    const struct {
        const char *what;
        void (*report)();
        bool merged;
        std::string want;
    } cases[] = {
        {"the conversions are those of printf",
         [] { err_msg("%d-%s-%c-%5.2f|%%", 42, "word", 'z', 3.14159); }, false, "42-word-z- 3.14|%\n"},
        // A wide character that cannot be converted makes the formatter fail
        // with EILSEQ; the suffix must still describe the errno of the call.
        {"the suffix describes errno as it was at the call, though formatting changed it",
         [] {
             static const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
             errno = ENOENT;
             err_ret("%ls", bad);
         },
         false, ":" + ENOENT_TEXT + "\n"},
        {"the routines without a suffix ignore errno",
         [] {
             errno = EAGAIN;
             err_msg("plain");
             errno = 0;
             err_msg("zero");
         },
         false, "plain\nzero\n"},
        {"a format that ends in a newline still gets one",
         [] {
             errno = ENOENT;
             err_msg("line\n");
             err_ret("line\n");
         },
         false, "line\n\nline\n:" + ENOENT_TEXT + "\n"},
        {"standard output pending before the report comes out first",
         [] {
             printf("%%");
             errno = ENOENT;
             err_ret("couldn't execute: %s", "x");
             printf("after");
         },
         true, "%couldn't execute: x:" + ENOENT_TEXT + "\nafter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = run_fn(c.report, c.merged);
        EXPECT_EQ(c.merged ? r.out : r.err, c.want);
        if (!c.merged) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_TRUE(exited(r, 0));
    }
}

// A process that ends without exit's flushing, by abort (err_dump) or by
// _exit after a returning routine (as the runner's child does), still has
// the report and whatever it left in any other stream written out: the
// routine flushes every stream. Standard error is fully buffered here, and a
// second stream on standard output holds pending text.
TEST(ErrorRoutines, EveryStreamIsFlushedBeforeTheProcessCanEnd)
{
    const struct {
        const char *name;
        void (*call)(const char *);
        std::string err;
    } cases[] = {
        {"err_dump", call_dump, "core:" + ENOENT_TEXT + "\n" + AFTER_ABORT},
        {"err_ret", call_ret, "core:" + ENOENT_TEXT + "\n"},
        {"err_msg", call_msg, "core\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_fn([&] {
            static char err_buf[BUFSIZ], other_buf[BUFSIZ];
            setvbuf(stderr, err_buf, _IOFBF, sizeof err_buf);
            FILE *other = fdopen(dup(1), "w");
            setvbuf(other, other_buf, _IOFBF, sizeof other_buf);
            fputs("pending", other);
            errno = ENOENT;
            c.call("core");
            _exit(0);
        });
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "pending");
    }
}

// The longest report, its newline included, as the runner's manual page
// states it.
constexpr size_t REPORT_MAX = 4095;

// The composed line never passes REPORT_MAX bytes and always keeps its
// suffix and newline: the message gives way.
TEST(ErrorRoutines, OverlongMessageIsCutBeforeSuffixAndNewline)
{
    const std::string suffix = ":" + ENOENT_TEXT;
    const size_t fits_plain = REPORT_MAX - 1, fits_suffixed = fits_plain - suffix.size();
    // The runner's longest message: its prefix and a line of the most that
    // one read takes.
    const size_t longest_line = 4095, runner_longest = strlen("couldn't execute: ") + longest_line;
    struct Case {
        size_t len;
        bool with_suffix;
        size_t kept;
    } cases[] = {
        {fits_plain, false, fits_plain},
        {fits_plain + 1, false, fits_plain},
        {100000, false, fits_plain},
        {fits_suffixed, true, fits_suffixed},
        {fits_suffixed + 1, true, fits_suffixed},
        {runner_longest, true, fits_suffixed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.len << (c.with_suffix ? " with suffix" : ""));
        std::string msg(c.len, 'a');
        auto r = run_fn([&] {
            errno = ENOENT;
            if (c.with_suffix)
                err_ret("%s", msg.c_str());
            else
                err_msg("%s", msg.c_str());
        });
        std::string want = std::string(c.kept, 'a') + (c.with_suffix ? suffix : "") + "\n";
        EXPECT_EQ(r.err.size(), want.size());
        EXPECT_TRUE(harness::same_output(r.err, want));
        EXPECT_LE(r.err.size(), REPORT_MAX);
    }
}

} // namespace
