// The line loop for processors without a byte shuffle. It needs nothing but
// 16-byte moves and a bitwise or, in the compiler's generic vectors: SSE2 on
// x86, NEON on ARM, plain registers where there are no vectors. It is
// included by lines_plain.cpp, for every processor, and on 32-bit x86, whose
// baseline has no vector registers, also by lines_sse2.cpp, for processors
// with SSE2; each defines PLAIN_TARGET first as the attribute of its build
// (or as nothing).
//
// A line is its head in 16-byte pieces, then its last 16 bytes, the head's
// bytes OR'ed with three vectors: the line's first two tail texts, its next
// two and its last one. Each is loaded from the group's staging area, where
// each text and each ordered two of them stand alone among zeros, at the
// place that puts them where the line's arrangement wants them and zeros
// everywhere else; the layout's table gives those places for each line (see
// permlist.cpp). When a text may have more than three bytes, a line ends in
// 32 bytes, and its five texts are loaded one by one.
//
// Everything here is static, so that each file that includes it has its own
// copy, built for its own processors.
#pragma once

#include "lines.h"

#include <array>
#include <cstring>
#include <utility>

namespace plain
{

// Moves through a vector type that may stand anywhere and alias anything,
// as the compilers' own unaligned vector types do: a memcpy of a local
// vector makes some compilers store it on the stack as well. The vectors go
// by reference: 32-bit x86 without SSE passes them by value in a way of its
// own, which GCC warns of.
typedef unsigned char V __attribute__((vector_size(16)));
typedef unsigned char UnalignedV __attribute__((vector_size(16), aligned(1), may_alias));

[[gnu::always_inline]] static inline void load(V &v, const void *p)
{
    v = *static_cast<const UnalignedV *>(p);
}

[[gnu::always_inline]] static inline void store(char *p, const V &v)
{
    *reinterpret_cast<UnalignedV *>(p) = v;
}

// HALVES: 16-byte vectors that end a line (1 or 2); PIECES: how many 16-byte
// pieces of the head come before them, held for the whole group, or 0,
// copied from the head.
template <int HALVES, int PIECES> [[PLAIN_TARGET]] static void write_lines(Output &out, const Layout &lay, const Group &g)
{
    constexpr size_t END = 16 * HALVES;
    const size_t line_len = lay.line_len, last = line_len - END;
    const char *const head = g.head;
    const unsigned char *const staging = g.staging;
    constexpr int HELD = PIECES > 0 ? PIECES : 1;
    V held[HELD];
    for (int i = 0; i < HELD; i++)
        load(held[i], head + 16 * i);
    V end0, end1;
    load(end0, head + last);
    load(end1, head + line_len - 16);
    const unsigned char *place = g.masks;
    const size_t place_bytes = lay.mask_bytes;
    for (int j = 0; j < lay.orders;) {
        int fit = room_for(out, line_len, lay.orders - j);
        char *p = out.pos;
        for (int stop = j + fit; j < stop; j++, place += place_bytes, p += line_len) {
            if (PIECES == 0) {
                for (size_t at = 0; at < last; at += 16) {
                    V piece;
                    load(piece, head + at);
                    store(p + at, piece);
                }
            }
            for (int i = 0; i < PIECES; i++)
                store(p + 16 * i, held[i]);
            // All the places in one load: the loads of the texts are what
            // limits this loop. Three of 16 bits, or five of 8.
            constexpr int LOADS = HALVES == 1 ? 3 : TAIL;
            constexpr int BITS = HALVES == 1 ? 16 : 8;
            uint64_t places;
            memcpy(&places, place, sizeof places);
            V a = end0, b = end1;
            for (int t = 0; t < LOADS; t++, places >>= BITS) {
                const unsigned char *text = staging + (places & ((1u << BITS) - 1));
                V t0, t1;
                load(t0, text);
                a |= t0;
                if (HALVES == 2) {
                    load(t1, text + 16);
                    b |= t1;
                }
            }
            store(p + last, a);
            if (HALVES == 2)
                store(p + last + 16, b);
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

// Writes all the lines of a group, by the loop made for their layout: up to
// HELD_MAX pieces held, more copied from the head.
static constexpr size_t HELD_MAX = 4;
[[PLAIN_TARGET]] static void write_group(Output &out, const Layout &lay, const Group &g)
{
    static constexpr auto narrow = narrow_writers(std::make_index_sequence<HELD_MAX + 1>());
    size_t pieces = (lay.line_len - 16 + 15) / 16;
    if (lay.halves == 2)
        write_lines<2, 0>(out, lay, g);
    else
        narrow[pieces > HELD_MAX ? 0 : pieces](out, lay, g);
}

} // namespace plain
