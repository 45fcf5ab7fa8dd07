// The store limit for lines of one length: writes lines of LINE_LEN bytes,
// each copied from a ready-made line into a block of the generator's size
// with the fewest moves of MOVE_BYTES bytes that cover it (moves from its
// start, two a step, the last one ending at its end), and writes each full
// block out as the generator does. That is what putting lines of that length
// into the output costs with nothing to compute, so the rate of each version
// of the generator's line loop is compared with the limit of its own width.
// The build makes one program per width, storelimit_MOVE_BYTES, compiled
// for the instruction set of the versions of that width, so that nothing
// here is chosen at run time.
//
// --pipe and --widen make it the writer that the benchmark compares the
// generator with through pipes: blocks of whole lines of the generator's
// size for a pipe (PIPE_BLOCK; --block BYTES gives another, and the default
// is the generator's block into a file), each written whole, with the pipe
// on standard output widened first by the generator's own widen_pipe, so
// that both take their sizes from one home.
//
// usage: storelimit_W [--pipe | --block BYTES] [--widen] LINE_LEN [BYTES]
// (no BYTES: until killed)
#include "sink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifndef MOVE_BYTES
#error "MOVE_BYTES, the bytes of each move, is set by the build (bench/CMakeLists.txt)"
#endif
static_assert(MOVE_BYTES >= 16 && (MOVE_BYTES & (MOVE_BYTES - 1)) == 0 && CACHE_LINE % MOVE_BYTES == 0,
              "the moves are a power of two from 16 bytes up that divides a cache line");

// Moves through vector types that may stand anywhere and alias anything:
// one of the width's own, and one of 16 bytes for shorter lines.
typedef unsigned char Move __attribute__((vector_size(MOVE_BYTES), aligned(1), may_alias));
typedef unsigned char Move16 __attribute__((vector_size(16), aligned(1), may_alias));

// Copies a line of len >= STEP bytes in moves of the type V, two a step, as
// the generator's head copies go, the last move ending at the line's end.
// (A macro, since a vector type's attributes do not pass into a template.)
#define COVER(V, dst, src, len)                                                                              \
    do {                                                                                                     \
        constexpr size_t STEP = sizeof(V);                                                                   \
        size_t at = 0;                                                                                       \
        for (; at + 2 * STEP < (len); at += 2 * STEP) {                                                      \
            *reinterpret_cast<V *>((dst) + at) = *reinterpret_cast<const V *>((src) + at);                   \
            *reinterpret_cast<V *>((dst) + at + STEP) = *reinterpret_cast<const V *>((src) + at + STEP);     \
        }                                                                                                    \
        if (at + STEP < (len))                                                                               \
            *reinterpret_cast<V *>((dst) + at) = *reinterpret_cast<const V *>((src) + at);                   \
        *reinterpret_cast<V *>((dst) + (len)-STEP) = *reinterpret_cast<const V *>((src) + (len)-STEP);       \
    } while (0)

// Fills a block of `block` bytes with whole lines; returns the bytes used.
// Lines shorter than one move take two 16-byte moves where they have 16
// bytes or more, as the generator's loops make them.
static size_t fill_lines(char *out, size_t block, const char *line, size_t len)
{
    char *p = out;
    for (; p + len <= out + block; p += len) {
        if (len >= MOVE_BYTES)
            COVER(Move, p, line, len);
        else if (len >= 16)
            COVER(Move16, p, line, len);
        else
            memcpy(p, line, len);
    }
    return static_cast<size_t>(p - out);
}

[[noreturn]] static void usage()
{
    fprintf(stderr, "usage: storelimit_%d [--pipe | --block BYTES] [--widen] LINE_LEN [BYTES]\n", MOVE_BYTES);
    exit(2);
}

// A count of bytes from the command line: decimal digits alone, at most max.
static unsigned long long count_of(const char *text, unsigned long long max)
{
    char *end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value > max)
        usage();
    return value;
}

// The largest block: 1 GiB, which any size_t holds.
static constexpr unsigned long long BLOCK_MAX = 1ull << 30;

// Widens the pipe on standard output as the generator does, and refuses to
// go on where that leaves it as it was: a system without F_GETPIPE_SZ, a
// standard output that is not a pipe, or a limit on pipes' sizes.
static void widen()
{
#ifdef F_GETPIPE_SZ
    int before = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    set_up_sink();
    if (before >= 0 && fcntl(STDOUT_FILENO, F_GETPIPE_SZ) > before)
        return;
#endif
    fprintf(stderr, "storelimit: --widen: the pipe on standard output was not widened\n");
    exit(1);
}

int main(int argc, char **argv)
{
    bool widened = false;
    size_t block = BLOCK;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        if (strcmp(argv[i], "--widen") == 0)
            widened = true;
        else if (strcmp(argv[i], "--pipe") == 0)
            block = PIPE_BLOCK;
        else if (strcmp(argv[i], "--block") == 0 && i + 1 < argc)
            block = static_cast<size_t>(count_of(argv[++i], BLOCK_MAX));
        else
            usage();
    }
    if (argc - i < 1 || argc - i > 2)
        usage();
    size_t len = static_cast<size_t>(count_of(argv[i], BLOCK_MAX));
    unsigned long long left = argc - i == 2 ? count_of(argv[i + 1], ~0ull) : ~0ull;
    if (len < 2 || len > block) {
        fprintf(stderr, "storelimit: a line has 2 bytes or more and fits in the block\n");
        return 2;
    }
    if (widened)
        widen();
    // The block starts on a cache line, as the generator's output does,
    // with room for a line's moves past its end, in whole cache lines.
    char *line = static_cast<char *>(malloc(len));
    void *room = nullptr;
    const size_t size = (block + len + CACHE_LINE - 1) / CACHE_LINE * CACHE_LINE;
    if (line == nullptr || posix_memalign(&room, CACHE_LINE, size) != 0) {
        fprintf(stderr, "storelimit: out of memory\n");
        return 1;
    }
    char *out = static_cast<char *>(room);
    // The ready-made line: digits and blanks, ending in a newline.
    for (size_t k = 0; k < len; k++)
        line[k] = k == len - 1 ? '\n' : k % 2 ? ' ' : static_cast<char>('0' + k % 10);
    while (left > 0) {
        size_t n = fill_lines(out, block, line, len);
        // Keep the compiler from dropping the stores.
        asm volatile("" : : "r"(out) : "memory");
        if (n > left)
            n = static_cast<size_t>(left);
        for (size_t done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, out + done, n - done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return 1;
            }
            done += static_cast<size_t>(w);
        }
        left -= n;
    }
    return 0;
}
