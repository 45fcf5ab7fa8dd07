// The line loop for processors with 16-byte vectors and a byte shuffle that
// takes its pattern from a register: SSSE3 on x86, NEON on 64-bit ARM. Each
// of them includes this file with its own operations:
//
//     struct Ops {
//         typedef ... V;                              // 16 bytes
//         static constexpr int HELD_MAX = ...;        // the most pieces held
//         static constexpr bool LIBRARY_COPIES = ...; // long heads by memcpy
//         static V load(const void *p);
//         static void store(void *p, V v);
//         static V shuffle(V source, V mask);         // 0x80 gives zero
//         static V either(V a, V b);                  // bitwise or
//     };
//
// and defines LINES16_TARGET first as the attribute that lets its functions
// use those instructions (or as nothing where every processor has them).
// Each file's Ops stands in its unnamed namespace, so that the loops made
// from it are that file's own and no build of them is merged with another.
//
// A line is its head in 16-byte pieces, then its last 16 bytes, the head's
// bytes OR'ed with one shuffle of the source (lines_masks.h), which holds all
// five texts while each has at most three bytes. Longer texts take up to 25
// bytes, so the line then ends in 32 bytes, two vectors, each OR'ed with a
// shuffle of each half of the source. Heads of up to HELD_MAX pieces stay in
// registers for the whole group; longer ones are copied from the head, and
// where LIBRARY_COPIES, the longest with memcpy (lines_pieces.h).
//
// Every store of a line stops at the line's end, the last one ending exactly
// there and covering whatever the pieces left: lines written with stores
// that stop at their end, rather than run on into the next line, measured
// markedly faster.
#pragma once

#include "lines.h"
#include "lines_masks.h"
#include "lines_pieces.h"

namespace lines16
{

template <class Ops> struct Loops {
    typedef typename Ops::V V;
    template <size_t... I>
    [[gnu::always_inline, LINES16_TARGET]] static inline void
    load_held([[maybe_unused]] V *held, const char *head, std::index_sequence<I...>)
    {
        ((held[I] = Ops::load(head + 16 * I)), ...);
    }
    template <size_t... I>
    [[gnu::always_inline, LINES16_TARGET]] static inline void
    store_held([[maybe_unused]] char *p, [[maybe_unused]] const V *held, std::index_sequence<I...>)
    {
        (Ops::store(p + 16 * I, held[I]), ...);
    }

    template <int HALVES, int PIECES> struct Loop {
        [[LINES16_TARGET]] static void write(Output &out, const Lines &lines, const Group &g)
        {
            constexpr size_t END = 16 * HALVES;
            const size_t line_len = lines.line_len, last = line_len - END;
            const char *const head = g.head;
            V held[pieces::HELD<PIECES>];
            load_held(held, head, pieces::Held<PIECES>());
            const V end0 = Ops::load(head + last), end1 = Ops::load(head + line_len - 16);
            const V source0 = Ops::load(g.tail), source1 = Ops::load(g.tail + 16);
            // The masks cover the line's last mask_window bytes: the last 16
            // of them serve a narrow line; a wide one takes all 32, from both
            // halves.
            const unsigned char *m = g.table + (HALVES == 1 ? mask_window(lines) - 16 : 0);
            for (int j = 0; j < lines.orders;) {
                int fit = room_for(out, line_len, lines.orders - j);
                char *p = out.pos;
#pragma GCC unroll 4
                for (int stop = j + fit; j < stop; j++, m += 32 * HALVES, p += line_len) {
                    if (PIECES == pieces::BY_LIBRARY) {
                        memcpy(p, head, last);
                    } else if (PIECES == pieces::FROM_HEAD) {
                        // Two pieces a step: one a step leaves the stores
                        // waiting on the loop's own bookkeeping. The one or
                        // two pieces left are written out, not looped over:
                        // clang made the two loops one of single pieces,
                        // which cost its lines of 150 to 270 bytes up to a
                        // sixth of their speed.
                        size_t at = 0;
                        for (; at + 32 <= last; at += 32) {
                            V a = Ops::load(head + at), b = Ops::load(head + at + 16);
                            Ops::store(p + at, a);
                            Ops::store(p + at + 16, b);
                        }
                        if (at < last) {
                            Ops::store(p + at, Ops::load(head + at));
                            if (at + 16 < last)
                                Ops::store(p + at + 16, Ops::load(head + at + 16));
                        }
                    }
                    store_held(p, held, pieces::Held<PIECES>());
                    if (HALVES == 1) {
                        Ops::store(p + last, Ops::either(end0, Ops::shuffle(source0, Ops::load(m))));
                    } else {
                        V a = Ops::either(Ops::shuffle(source0, Ops::load(m)),
                                          Ops::shuffle(source1, Ops::load(m + 32)));
                        V b = Ops::either(Ops::shuffle(source0, Ops::load(m + 16)),
                                          Ops::shuffle(source1, Ops::load(m + 48)));
                        Ops::store(p + last, Ops::either(end0, a));
                        Ops::store(p + last + 16, Ops::either(end1, b));
                    }
                }
                out.pos = p;
            }
        }
    };
};

// Writes all the lines of a group, by the loop made for their layout.
template <class Ops> static void write_group(Output &out, const Lines &lines, const Group &g)
{
    pieces::write_group<Loops<Ops>::template Loop, Ops::HELD_MAX, Ops::LIBRARY_COPIES>(out, lines, g,
                                                                                        (lines.line_len - 16 + 15) / 16);
}

// The stores of the 16-byte loop; it loads no texts.
static unsigned line_cost(const Lines &lines)
{
    return pieces::line_cost_16(lines, 0);
}

} // namespace lines16
