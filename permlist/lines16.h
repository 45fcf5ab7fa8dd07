// The line loop for processors with 16-byte vectors and a byte shuffle that
// takes its pattern from a register: SSSE3 on x86, NEON on 64-bit ARM. Each
// of them includes this file with its own operations:
//
//     struct Ops {
//         typedef ... V;                              // 16 bytes
//         static V load(const void *p);
//         static void store(void *p, V v);
//         static V shuffle(V source, V mask);         // 0x80 gives zero
//         static V either(V a, V b);                  // bitwise or
//     };
//
// and defines LINES16_TARGET first as the attribute that lets its functions
// use those instructions (or as nothing where every processor has them).
//
// A line is its head in 16-byte pieces, then its last 16 bytes, the head's
// bytes OR'ed with one shuffle of the source, which hold all five texts
// while each has at most three bytes. Longer texts take up to 25 bytes, so
// the line then ends in 32 bytes, two vectors, each OR'ed with a shuffle of
// each half of the source. Lines of few pieces keep them in registers for
// the whole group; longer ones copy theirs from the head. Every store of a
// line stops at the line's end.
#pragma once

#include "lines.h"

#include <array>
#include <utility>

namespace lines16
{

constexpr int MANY = -1;

// HALVES: 16-byte halves of the source (1 or 2); PIECES: how many 16-byte
// pieces of the head come before the line's last bytes, held in registers,
// or MANY, copied from the head.
template <class Ops, int HALVES, int PIECES>
[[LINES16_TARGET]] static void write_lines(Output &out, const Layout &lay, const Group &g)
{
    typedef typename Ops::V V;
    constexpr size_t END = 16 * HALVES;
    const size_t line_len = lay.line_len, last = line_len - END;
    const char *const head = g.head;
    constexpr int HELD = PIECES > 0 ? PIECES : 1;
    V held[HELD];
    for (int i = 0; i < HELD; i++)
        held[i] = Ops::load(head + 16 * i);
    const V end0 = Ops::load(head + last), end1 = Ops::load(head + line_len - 16);
    const V source0 = Ops::load(g.source), source1 = Ops::load(g.source + 16);
    // The masks cover the line's last lay.end bytes: the last 16 of them
    // serve a narrow line; a wide one takes all 32, from both halves.
    const unsigned char *m = g.masks + (HALVES == 1 ? lay.end - 16 : 0);
    for (int j = 0; j < lay.orders;) {
        int fit = room_for(out, line_len, lay.orders - j);
        char *p = out.pos;
#pragma GCC unroll 4
        for (int stop = j + fit; j < stop; j++, m += 32 * HALVES, p += line_len) {
            if (PIECES == MANY) {
                // Two pieces a step: one a step leaves the stores waiting
                // on the loop's own bookkeeping.
                size_t at = 0;
                for (; at + 32 <= last; at += 32) {
                    V a = Ops::load(head + at), b = Ops::load(head + at + 16);
                    Ops::store(p + at, a);
                    Ops::store(p + at + 16, b);
                }
                for (; at < last; at += 16)
                    Ops::store(p + at, Ops::load(head + at));
            }
            for (int i = 0; i < PIECES; i++)
                Ops::store(p + 16 * i, held[i]);
            if (HALVES == 1) {
                Ops::store(p + last, Ops::either(end0, Ops::shuffle(source0, Ops::load(m))));
            } else {
                V a = Ops::either(Ops::shuffle(source0, Ops::load(m)), Ops::shuffle(source1, Ops::load(m + 32)));
                V b = Ops::either(Ops::shuffle(source0, Ops::load(m + 16)),
                                  Ops::shuffle(source1, Ops::load(m + 48)));
                Ops::store(p + last, Ops::either(end0, a));
                Ops::store(p + last + 16, Ops::either(end1, b));
            }
        }
        out.pos = p;
    }
}

typedef void (*GroupWriter)(Output &, const Layout &, const Group &);
template <class Ops, size_t... PIECES>
static constexpr std::array<GroupWriter, sizeof...(PIECES)> narrow_writers(std::index_sequence<PIECES...>)
{
    return {write_lines<Ops, 1, static_cast<int>(PIECES)>...};
}

// Writes all the lines of a group, by the loop made for their layout.
template <class Ops> static void write_group(Output &out, const Layout &lay, const Group &g)
{
    static constexpr auto narrow = narrow_writers<Ops>(std::make_index_sequence<Ops::HELD_MAX + 1>());
    if (lay.halves == 2) {
        write_lines<Ops, 2, MANY>(out, lay, g);
        return;
    }
    size_t pieces = (lay.line_len - 16 + 15) / 16;
    if (pieces > static_cast<size_t>(Ops::HELD_MAX))
        write_lines<Ops, 1, MANY>(out, lay, g);
    else
        narrow[pieces](out, lay, g);
}

} // namespace lines16
