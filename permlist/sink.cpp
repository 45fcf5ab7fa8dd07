// The output's way out (sink.h), with make_room (output.h), which writes the
// buffer out when it is full, and the report that ends the process.

#include "sink.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// Into a pipe, a write copies the data into the pipe's pages while the
// reader waits for the pipe, and a write larger than the pipe holds waits
// for the reader again and again; so the output goes in blocks small
// enough for the first-level cache to hold while the system copies them,
// and for the reader to take each while the next is made, and no write is
// larger than a block. Into a file or a device, large blocks make fewer
// calls. A wider pipe holds more blocks before the writer has to wait.
// Linux has F_SETPIPE_SZ; elsewhere the pipe keeps the size it has, and
// nothing depends on the widening.
size_t set_up_sink()
{
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return BLOCK;
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    if (S_ISFIFO(st.st_mode))
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(WIDE_PIPE));
#endif
    return PIPE_BLOCK;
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

int make_room(Output &out, size_t line_len, int left)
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
