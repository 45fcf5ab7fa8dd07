// Fuzzes the error formatter with message bytes of any length through the
// two routines that return. The first input byte picks the routine and the
// second the error number; the rest, up to any NUL byte, is the message.
//
// Every line written must be at most REPORT_MAX bytes, end with the one
// newline the routine adds, keep the error suffix whole, and hold a prefix of
// the message that is the whole message whenever it fits.

#include "error_func.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The longest report, its newline included, as the runner's manual page
// states it.
static constexpr size_t REPORT_MAX = 4095;

static char captured[16384];
static FILE *capture;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    capture = fmemopen(captured, sizeof captured, "w");
    if (capture == nullptr)
        abort();
    setvbuf(capture, nullptr, _IONBF, 0);
    return 0;
}

static void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    bool suffix = data[0] & 1;
    int err = data[1] % 134;
    std::string msg(reinterpret_cast<const char *>(data + 2), size - 2);
    msg = msg.substr(0, msg.find('\0'));

    // The routines write to stderr; for the call, stderr is the capture.
    rewind(capture);
    FILE *saved = stderr;
    stderr = capture;
    errno = err;
    if (suffix)
        err_ret("%s", msg.c_str());
    else
        err_msg("%s", msg.c_str());
    long written = ftell(capture);
    stderr = saved;

    std::string line(captured, static_cast<size_t>(written));
    std::string tail = suffix ? std::string(":") + strerror(err) + "\n" : "\n";
    check(line.size() <= REPORT_MAX, "line longer than REPORT_MAX bytes");
    check(!line.empty() && line.back() == '\n', "line does not end with a newline");
    check(line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0,
          "suffix or newline missing");
    std::string kept = line.substr(0, line.size() - tail.size());
    check(msg.compare(0, kept.size(), kept) == 0, "message text is not a prefix of the message");
    check(kept.size() == msg.size() || line.size() == REPORT_MAX, "message cut although it fits");
    return 0;
}
