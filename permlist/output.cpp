// The output buffer's writing, and the report that ends the process.

#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char *progname = "permlist";

void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "%s: ", progname);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}

// Writes out everything collected, however the descriptor takes it: a write
// may be cut short (a pipe whose reader was stopped and continued) or be
// interrupted before anything was written.
void flush_out(Output &out)
{
    const char *p = out.buf;
    size_t left = static_cast<size_t>(out.pos - out.buf);
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write error: %s", strerror(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    out.pos = out.buf;
}

int room_for(Output &out, size_t line_len, int left)
{
    for (;;) {
        size_t room = static_cast<size_t>(out.limit - out.pos);
        if (room >= static_cast<size_t>(left) * line_len)
            return left;
        if (room >= line_len)
            return static_cast<int>(room / line_len);
        flush_out(out);
    }
}
