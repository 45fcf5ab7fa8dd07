// The line loop for x86 processors with AVX2: a line's head in 32-byte
// pieces, then its last 32 bytes (all of a shorter line) made in one 256-bit
// register, the head's bytes OR'ed with shuffles of the group's source.
//
// Each half of a 256-bit register shuffles only within itself, so each
// 16-byte half of the source is copied into both halves of a register and
// shuffled with a mask of its own. Lines below 100 packets take up to
// HELD_MAX pieces, which stay in registers for the whole group; longer ones
// copy theirs from the head.
//
// Only the functions marked with the target attribute use AVX2, so that no
// code shared with the other versions can come to need it.

#include "lines.h"

#if LINES_X86

#include <array>
#include <immintrin.h>
#include <utility>

// x86 has 16 vector registers (8 in 32-bit code): eight pieces, the line's
// last bytes, the two sources and a mask fit them. More than eight, clang
// turns the held stores into a call of memcpy from a copy on the stack.
static constexpr int HELD_MAX = 8;
static constexpr int MANY = -1;

[[gnu::target("avx2")]] static inline void store32(char *p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

[[gnu::target("avx2")]] static inline __m256i load32(const void *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

[[gnu::target("avx2")]] static inline __m256i both_halves(const unsigned char *p)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(p)));
}

// HALVES: 16-byte halves of the source (1 or 2); PIECES: how many 32-byte
// pieces of the head come before the line's last 32 bytes, held in
// registers, or MANY, copied from the head.
template <int HALVES, int PIECES>
[[gnu::target("avx2")]] static void write_lines(Output &out, const Layout &lay, const Group &g)
{
    const size_t line_len = lay.line_len, last = line_len - lay.end;
    const char *const head = g.head;
    constexpr int HELD = PIECES > 0 ? PIECES : 1;
    __m256i held[HELD];
    for (int i = 0; i < HELD; i++)
        held[i] = load32(head + 32 * i);
    const __m256i last_bytes = load32(head + last);
    const __m256i source0 = both_halves(g.source), source1 = both_halves(g.source + 16);
    const __m256i *m = reinterpret_cast<const __m256i *>(g.masks);
    for (int j = 0; j < lay.orders;) {
        int fit = room_for(out, line_len, lay.orders - j);
        char *p = out.pos;
#pragma GCC unroll 4
        for (int stop = j + fit; j < stop; j++, m += HALVES, p += line_len) {
            if (PIECES == MANY) {
                // Two pieces a step: one a step leaves the stores waiting
                // on the loop's own bookkeeping.
                size_t at = 0;
                for (; at + 64 <= last; at += 64) {
                    __m256i a = load32(head + at), b = load32(head + at + 32);
                    store32(p + at, a);
                    store32(p + at + 32, b);
                }
                for (; at < last; at += 32)
                    store32(p + at, load32(head + at));
            }
            for (int i = 0; i < PIECES; i++)
                store32(p + 32 * i, held[i]);
            __m256i end = _mm256_or_si256(last_bytes, _mm256_shuffle_epi8(source0, load32(m)));
            if (HALVES == 2)
                end = _mm256_or_si256(end, _mm256_shuffle_epi8(source1, load32(m + 1)));
            store32(p + last, end);
        }
        out.pos = p;
    }
}

typedef void (*GroupWriter)(Output &, const Layout &, const Group &);
template <size_t... PIECES>
static constexpr std::array<GroupWriter, sizeof...(PIECES)> narrow_writers(std::index_sequence<PIECES...>)
{
    return {write_lines<1, static_cast<int>(PIECES)>...};
}

static void write_group(Output &out, const Layout &lay, const Group &g)
{
    static constexpr auto narrow = narrow_writers(std::make_index_sequence<HELD_MAX + 1>());
    size_t pieces = (lay.line_len - lay.end + 31) / 32;
    if (lay.halves == 2)
        write_lines<2, MANY>(out, lay, g);
    else if (pieces > HELD_MAX)
        write_lines<1, MANY>(out, lay, g);
    else
        narrow[pieces](out, lay, g);
}

static bool supported()
{
    return __builtin_cpu_supports("avx2");
}

const LineVersion AVX2_LINES = {"avx2", supported, true, write_group};

#endif
