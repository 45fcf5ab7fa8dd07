// The store limit for lines of one length: writes lines of LINE_LEN bytes,
// each copied from a ready-made line into a block of the generator's size
// with the fewest vector moves that cover it (32-byte moves from its start,
// the last one ending at its end), and writes each full block out as the
// generator does. That is what putting lines of that length into the output
// costs with nothing to compute, so the generator's rate is compared with
// this one's.
//
// With --aligned it gives the ceiling of aligned stores instead: the same
// bytes a block (the whole lines that fit) and the same writes, but the
// block is filled with aligned 32-byte stores of two registers that hold the
// first 64 bytes of the lines, with no load and no store that crosses a
// cache line. No version of the generator can fill its blocks faster, so
// this shows how much room is left above the store limit.
//
// usage: storelimit [--aligned] LINE_LEN [BYTES]   (no BYTES: until killed)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static constexpr size_t BLOCK = 256 * 1024;

// Moves through vector types that may stand anywhere and alias anything.
typedef unsigned char Bytes16 __attribute__((vector_size(16), aligned(1), may_alias));
typedef unsigned char Bytes32 __attribute__((vector_size(32), aligned(1), may_alias));
// A 32-byte vector at its natural alignment, for the aligned stores.
typedef unsigned char Aligned32 __attribute__((vector_size(32), may_alias));

[[gnu::always_inline]] static inline void move16(char *dst, const char *src)
{
    *reinterpret_cast<Bytes16 *>(dst) = *reinterpret_cast<const Bytes16 *>(src);
}

[[gnu::always_inline]] static inline void move32(char *dst, const char *src)
{
    *reinterpret_cast<Bytes32 *>(dst) = *reinterpret_cast<const Bytes32 *>(src);
}

// Fills block with whole lines; returns the bytes used.
[[gnu::always_inline]] static inline size_t fill_lines(char *block, const char *line, size_t len)
{
    char *p = block;
    for (; p + len <= block + BLOCK; p += len) {
        if (len >= 32) {
            // Two moves a step, as the generator's head copies go.
            size_t at = 0;
            for (; at + 64 < len; at += 64) {
                move32(p + at, line + at);
                move32(p + at + 32, line + at + 32);
            }
            if (at + 32 < len)
                move32(p + at, line + at);
            move32(p + len - 32, line + len - 32);
        } else if (len >= 16) {
            move16(p, line);
            move16(p + len - 16, line + len - 16);
        } else {
            memcpy(p, line, len);
        }
    }
    return static_cast<size_t>(p - block);
}

// Fills block, which starts on a 64-byte boundary, with as many bytes as
// fill_lines would, in aligned 32-byte stores of the first 64 bytes of the
// lines; returns the bytes used. The two vectors are loaded once and stay in
// registers, so the loop is stores alone.
[[gnu::always_inline]] static inline size_t fill_aligned(char *block, const char *first, size_t len)
{
    size_t used = BLOCK / len * len;
    Aligned32 low, high;
    memcpy(&low, first, 32);
    memcpy(&high, first + 32, 32);
    // BLOCK is a multiple of 64, so rounding up stays inside the block.
    for (char *p = block; p < block + used; p += 64) {
        *reinterpret_cast<Aligned32 *>(p) = low;
        *reinterpret_cast<Aligned32 *>(p + 32) = high;
    }
    return used;
}

typedef size_t (*Filler)(char *, const char *, size_t);

static size_t fill_plain(char *block, const char *line, size_t len)
{
    return fill_lines(block, line, len);
}

static size_t fill_aligned_plain(char *block, const char *first, size_t len)
{
    return fill_aligned(block, first, len);
}

// On x86 the copies and stores are made with 256-bit moves where the
// processor has them, as the generator's fastest version makes its lines,
// whichever compiler built it; elsewhere, and on x86 processors without
// them, with what the compiler makes of the vectors (two 16-byte moves on
// 64-bit ARM and x86, smaller ones on a 32-bit x86 build without SSE).
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] static size_t fill_avx2(char *block, const char *line, size_t len)
{
    return fill_lines(block, line, len);
}

[[gnu::target("avx2")]] static size_t fill_aligned_avx2(char *block, const char *first, size_t len)
{
    return fill_aligned(block, first, len);
}

static Filler choose_filler(bool aligned)
{
    if (__builtin_cpu_supports("avx2"))
        return aligned ? fill_aligned_avx2 : fill_avx2;
    return aligned ? fill_aligned_plain : fill_plain;
}
#else
static Filler choose_filler(bool aligned)
{
    return aligned ? fill_aligned_plain : fill_plain;
}
#endif

int main(int argc, char **argv)
{
    bool aligned = argc > 1 && strcmp(argv[1], "--aligned") == 0;
    if (aligned) {
        argc--;
        argv++;
    }
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: storelimit [--aligned] LINE_LEN [BYTES]\n");
        return 2;
    }
    size_t len = strtoull(argv[1], nullptr, 10);
    unsigned long long left = argc == 3 ? strtoull(argv[2], nullptr, 10) : ~0ull;
    if (len < 2 || len > BLOCK) {
        fprintf(stderr, "storelimit: line length out of range\n");
        return 2;
    }
    // The aligned stores need a block on a 64-byte boundary; the copies
    // keep the block that malloc gives, and room for one line past it.
    char *line = static_cast<char *>(malloc(len));
    char *block = aligned ? static_cast<char *>(aligned_alloc(64, BLOCK))
                          : static_cast<char *>(malloc(BLOCK + len));
    if (line == nullptr || block == nullptr) {
        fprintf(stderr, "storelimit: out of memory\n");
        return 1;
    }
    // The ready-made line: digits and blanks, ending in a newline.
    for (size_t i = 0; i < len; i++)
        line[i] = i == len - 1 ? '\n' : i % 2 ? ' ' : static_cast<char>('0' + i % 10);
    // The aligned stores take the first 64 bytes of the lines as they follow
    // one another, which holds several lines where they are short.
    char first[64];
    for (size_t i = 0; i < sizeof first; i++)
        first[i] = line[i % len];
    const Filler fill = choose_filler(aligned);
    const char *source = aligned ? first : line;
    while (left > 0) {
        size_t n = fill(block, source, len);
        // Keep the compiler from dropping the copy.
        asm volatile("" : : "r"(block) : "memory");
        if (n > left)
            n = static_cast<size_t>(left);
        for (size_t done = 0; done < n;) {
            ssize_t w = write(STDOUT_FILENO, block + done, n - done);
            if (w < 0)
                return 1;
            done += static_cast<size_t>(w);
        }
        left -= n;
    }
    return 0;
}
