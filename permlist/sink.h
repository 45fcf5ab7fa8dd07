// Where the generator's output goes and how it is written there, and the
// report that ends the process when that or anything else fails.
#pragma once

#include "output.h"

#include <cstddef>

// Output is handed to write(2) in blocks of whole lines of at most this
// many bytes (a line longer than that alone): BLOCK into a file or a
// device, PIPE_BLOCK into a pipe or a socket (set_up_sink).
constexpr size_t BLOCK = 256 * 1024;
constexpr size_t PIPE_BLOCK = 8 * 1024;

// What a pipe on standard output is widened to, where the system can.
constexpr size_t WIDE_PIPE = 1024 * 1024;

// The size of a processor's cache line, on which the output buffer starts.
constexpr size_t CACHE_LINE = 64;

// The name the program reports under: its argv[0], once main has set it.
extern const char *progname;

// Writes "progname: " and the formatted message on standard error, then
// ends the process with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fail(const char *fmt, ...);

// Readies standard output: widens a pipe, and returns the block for what
// standard output is.
size_t set_up_sink();

// Writes out everything collected, or ends the process with a report.
void flush_out(Output &out);
