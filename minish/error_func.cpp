// Error reporting for the command runner.
//
// A report is the formatted message, then (for the routines that add the
// suffix) a colon and the system's text for the error number saved on entry,
// then one newline. Nothing precedes the message. Failures of the stream
// operations themselves are ignored: there is nowhere left to report them.

#include "error_func.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The buffer of one report: the longest line and its terminator.
static constexpr size_t REPORT_BUF = ERR_LINE_MAX + 1;

// Builds the report in a buffer of its own and writes it. When the message is
// too long, it is cut so that the suffix and the newline always fit: the line
// is never more than REPORT_BUF - 1 bytes and always ends with its newline.
[[gnu::format(printf, 2, 0)]] static void err_doit(int errnoflag, const char *fmt, va_list ap)
{
    // Anything called below may change errno, so it is saved first.
    int errno_save = errno;
    char buf[REPORT_BUF];

    // The suffix is measured first so that the message knows its room.
    const char *errtext = errnoflag ? strerror(errno_save) : "";
    size_t suffix = errnoflag ? 1 + strlen(errtext) : 0;
    size_t text_room = ERR_TEXT_MAX; // everything but the newline and the NUL
    if (suffix > text_room)
        suffix = text_room;
    size_t msg_room = text_room - suffix;

    int n = vsnprintf(buf, msg_room + 1, fmt, ap);
    size_t len = n < 0 ? 0 : static_cast<size_t>(n);
    if (len > msg_room)
        len = msg_room;
    if (errnoflag) {
        buf[len] = ':';
        memcpy(buf + len + 1, errtext, suffix - 1);
        len += suffix;
    }
    buf[len++] = '\n';
    buf[len] = '\0';

    // Whatever the program wrote to standard output before the failure comes
    // out first, so that both appear in order when they share a destination.
    fflush(stdout);
    fputs(buf, stderr);
    // Then every stream: a caller may end by _exit or abort, which leave
    // what is buffered unwritten.
    fflush(nullptr);
}

void err_ret(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_doit(1, fmt, ap);
    va_end(ap);
}

void err_sys(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_doit(1, fmt, ap);
    va_end(ap);
    exit(1);
}

void err_dump(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_doit(1, fmt, ap);
    va_end(ap);
    abort();
}

void err_msg(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_doit(0, fmt, ap);
    va_end(ap);
}

void err_quit(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    err_doit(0, fmt, ap);
    va_end(ap);
    exit(1);
}
