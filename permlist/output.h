// The generator's output buffer, and the report that ends the process when
// something fails: what the program and every version of its line loop
// share.
#pragma once

#include <cstddef>

// Output is handed to write(2) in blocks of whole lines of at most this
// many bytes (a line longer than that alone): BLOCK into a file or a
// device, PIPE_BLOCK into a pipe or a socket (sink_block).
constexpr size_t BLOCK = 256 * 1024;
constexpr size_t PIPE_BLOCK = 8 * 1024;

// The size of a processor's cache line, on which the output buffer starts.
constexpr size_t CACHE_LINE = 64;

// The output buffer. Lines are put at `pos` while they fit below `limit`,
// the end of a block; past `limit` lies room for the stores that run over a
// line's end. Only the header, put first, can reach past `limit`.
struct Output {
    char *buf;
    char *pos;
    char *limit;
};

// The name the program reports under: its argv[0], once main has set it.
extern const char *progname;

// Writes "progname: " and the formatted message on standard error, then
// ends the process with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fail(const char *fmt, ...);

// The block for what standard output is, BLOCK or PIPE_BLOCK; a pipe is
// widened where the system can.
size_t sink_block();

// Writes out everything collected, or ends the process with a report.
void flush_out(Output &out);

// How many of the `left` lines of line_len bytes that a group still has go
// into the buffer now; when not one would fit, the buffer is written out
// first. It always has room for one line. Mostly all of them fit, which is
// decided here, inline, so that a loop keeps its registers; make_room does
// the rest.
int make_room(Output &out, size_t line_len, int left);

inline int room_for(Output &out, size_t line_len, int left)
{
    if (out.limit - out.pos >= static_cast<ptrdiff_t>(static_cast<size_t>(left) * line_len))
        return left;
    return make_room(out, line_len, left);
}
