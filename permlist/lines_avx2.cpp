// The line loop for x86 processors with AVX2: a line's head in 32-byte
// pieces, then its last 32 bytes (all of a shorter line) made in one 256-bit
// register, the head's bytes OR'ed with shuffles of the group's source
// (lines_masks.h).
//
// Each half of a 256-bit register shuffles only within itself, so each
// 16-byte half of the source is copied into both halves of a register and
// shuffled with a mask of its own. Heads of up to HELD_MAX pieces, lines of
// up to 288 bytes (-n 98), stay in registers for the whole group; longer
// ones are copied from the head (lines_pieces.h), in stores aligned to 32
// bytes: a 32-byte store that falls across two 64-byte cache lines costs the
// processor two, and half of those at an unaligned address do. Aligned, the
// copy took lines of 300 to 14000 bytes (-n 101 to 3000) from 0.99 to 1.25
// times the store limit to 0.87 to 1.03, in all three builds.
//
// Only the functions marked with the target attribute use AVX2, so that no
// code shared with the other versions can come to need it.

#include "lines.h"

#if LINES_FAMILY_x86

#include "lines_masks.h"
#include "lines_pieces.h"

#include <cstdint>
#include <immintrin.h>

namespace
{

// x86 has 16 vector registers (8 in 32-bit code): eight pieces, the line's
// last bytes, the two sources and a mask fit them. More than eight, clang
// turns the held stores into a call of memcpy from a copy on the stack.
constexpr int HELD_MAX = 8;

[[gnu::target("avx2")]] inline void store32(char *p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

[[gnu::target("avx2")]] inline void store32a(char *p, __m256i v)
{
    _mm256_store_si256(reinterpret_cast<__m256i *>(p), v);
}

[[gnu::target("avx2")]] inline __m256i load32(const void *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

[[gnu::target("avx2")]] inline __m256i both_halves(const unsigned char *p)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(p)));
}

template <size_t... I>
[[gnu::always_inline, gnu::target("avx2")]] inline void load_held([[maybe_unused]] __m256i *held,
                                                                  const char *head, std::index_sequence<I...>)
{
    ((held[I] = load32(head + 32 * I)), ...);
}

template <size_t... I>
[[gnu::always_inline, gnu::target("avx2")]] inline void
store_held([[maybe_unused]] char *p, [[maybe_unused]] const __m256i *held, std::index_sequence<I...>)
{
    (store32(p + 32 * I, held[I]), ...);
}

template <int HALVES, int PIECES> struct Loop {
    [[gnu::target("avx2")]] static void write(Output &out, const Lines &lines, const Group &g)
    {
        const size_t line_len = lines.line_len, last = line_len - mask_window(lines);
        const char *const head = g.head;
        __m256i held[pieces::HELD<PIECES>];
        load_held(held, head, pieces::Held<PIECES>());
        const __m256i last_bytes = load32(head + last);
        // A copied head begins and ends with a piece stored where it falls,
        // the same two pieces in every line; they stay in registers. Only a
        // copied head is sure to be 32 bytes long.
        const size_t last_piece = PIECES == pieces::FROM_HEAD ? last - 32 : 0;
        const __m256i first = load32(head), before_end = load32(head + last_piece);
        const __m256i source0 = both_halves(g.tail), source1 = both_halves(g.tail + 16);
        const __m256i *m = reinterpret_cast<const __m256i *>(g.table);
        for (int j = 0; j < lines.orders;) {
            int fit = room_for(out, line_len, lines.orders - j);
            char *p = out.pos;
#pragma GCC unroll 4
            for (int stop = j + fit; j < stop; j++, m += HALVES, p += line_len) {
                if (PIECES == pieces::FROM_HEAD) {
                    // The first piece where it falls, then aligned stores
                    // from the next 32-byte boundary on, two a step, then the
                    // last piece where it falls, ending where the line's end
                    // begins.
                    store32(p, first);
                    size_t at = 32 - (reinterpret_cast<uintptr_t>(p) & 31);
                    for (; at + 64 <= last; at += 64) {
                        __m256i a = load32(head + at), b = load32(head + at + 32);
                        store32a(p + at, a);
                        store32a(p + at + 32, b);
                    }
                    if (at + 32 <= last)
                        store32a(p + at, load32(head + at));
                    store32(p + last_piece, before_end);
                }
                store_held(p, held, pieces::Held<PIECES>());
                __m256i end = _mm256_or_si256(last_bytes, _mm256_shuffle_epi8(source0, load32(m)));
                if (HALVES == 2)
                    end = _mm256_or_si256(end, _mm256_shuffle_epi8(source1, load32(m + 1)));
                store32(p + last, end);
            }
            out.pos = p;
        }
    }
};

void write_group(Output &out, const Lines &lines, const Group &g)
{
    pieces::write_group<Loop, HELD_MAX, false>(out, lines, g, (lines.line_len - mask_window(lines) + 31) / 32);
}

// The head in 32-byte pieces, then one 32-byte store.
unsigned line_cost(const Lines &lines)
{
    const size_t last = lines.line_len - mask_window(lines);
    return pieces::line_cost(lines.line_len, {(last + 31) / 32, 32, last, 1, 32, 0});
}

bool supported()
{
    return __builtin_cpu_supports("avx2");
}

} // namespace

const LineVersion AVX2_LINES = {AVX2_LINES_NAME, supported, &SHUFFLE_FORM, write_group, line_cost};

#else

const LineVersion AVX2_LINES = {AVX2_LINES_NAME, not_in_this_build, nullptr, nullptr, nullptr};

#endif
