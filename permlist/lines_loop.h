// The one loop that writes a group's lines, for every version. A version's
// file defines LINES_TARGET, the attribute that lets its functions use its
// instructions (or nothing where every processor has them), includes this
// file and the header of its family's line ends, and gives `writer` its
// operations:
//
//     struct Ops {
//         typedef ... V;                           // a vector of W bytes
//         static constexpr int REGISTERS = ...;    // vector registers, 0 if none
//         static V load(const void *p);
//         static void store(void *p, V v);
//         static void store_aligned(void *p, V v); // 32-byte V: p a multiple of 32
//         static V either(V a, V b);               // bitwise or
//         template <int HALVES> using End = ...;   // how a line's end is made
//     };
//
// A line is its head, in pieces of W bytes, then its end, which End makes:
// the head's last bytes with the tail texts OR'ed in.
//
// Everything here is in an unnamed namespace, so that each version's file
// has its own copy, built for its own processors: a template of external
// linkage would be merged by the linker into one build of it.
#pragma once

#include "lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

// The vector registers of x86: sixteen in 64-bit code, eight in 32-bit
// code. (AVX-512's further sixteen take instructions that no version uses.)
#if defined(__x86_64__)
constexpr int X86_REGISTERS = 16;
#else
constexpr int X86_REGISTERS = 8;
#endif

template <class Ops> struct Loop {
    typedef typename Ops::V V;
    static constexpr size_t W = sizeof(V);

    // A head of up to PIECES_MAX pieces, 256 bytes, is stored by a loop
    // made for its count, piece by piece at fixed places, with no loop of
    // its own: the first HELD_MAX pieces from registers, loaded once a
    // group, as many as the registers hold beside what the line's end needs,
    // and the others loaded from the group's head for every line. A longer
    // head is copied by copy_head, whose own work is then small beside the
    // line's stores.
    static constexpr int PIECES_MAX = 256 / W;
    template <int HALVES>
    static constexpr int HELD_MAX = std::max(0, Ops::REGISTERS - Ops::template End<HALVES>::REGISTERS);
    static constexpr int COPIED = -1;

    // Where the loop's moves are 16 bytes, a head of LIBRARY_MIN bytes or
    // more is copied by the C library's memcpy, which makes the processor's
    // own moves. In 64-bit code it moves 32 or 64 bytes at a time where the
    // processor can, and from about 512 bytes saves more stores than its
    // call costs. In 32-bit code it moves 16 bytes as the loop does until a
    // copy takes some pages, from where it hands the copy to the processor's
    // string move. The 32-byte loop's own copy measured faster than the
    // library's at every length.
    static constexpr bool BY_LIBRARY = W == 16;
    static constexpr size_t LIBRARY_MIN = UINTPTR_MAX >= UINT64_MAX ? 512 : 4096;

    template <size_t... I>
    [[gnu::always_inline, LINES_TARGET]] static inline void
    load_held([[maybe_unused]] V *held, [[maybe_unused]] const char *head, std::index_sequence<I...>)
    {
        ((held[I] = Ops::load(head + W * I)), ...);
    }

    template <size_t... I>
    [[gnu::always_inline, LINES_TARGET]] static inline void
    store_held([[maybe_unused]] char *p, [[maybe_unused]] const V *held, std::index_sequence<I...>)
    {
        (Ops::store(p + W * I, held[I]), ...);
    }

    template <size_t FIRST, size_t... I>
    [[gnu::always_inline, LINES_TARGET]] static inline void
    store_from_head([[maybe_unused]] char *p, [[maybe_unused]] const char *head, std::index_sequence<I...>)
    {
        (Ops::store(p + W * (FIRST + I), Ops::load(head + W * (FIRST + I))), ...);
    }

    // Copies the first `last` bytes of the head, more than PIECES_MAX
    // pieces, two pieces a step. A 32-byte store that falls across the end
    // of a cache line costs the processor two, and does so at half the
    // places where it can start, so the 32-byte copy stores the first piece
    // where it falls, then aligned pieces, then the last one, ending at
    // `last`. A 16-byte store falls across at a quarter of them, and there
    // the bookkeeping of alignment cost as much as it saved, more on 32-bit
    // x86's few registers: the 16-byte copy stores its pieces from the
    // line's start, the last one or two written out. The aligned copy's
    // first and last pieces are the same in every line: `edges` holds them.
    static constexpr bool ALIGNED = W >= 32;

    [[gnu::always_inline, LINES_TARGET]] static inline void copy_head(char *p, const char *head, size_t last,
                                                                      [[maybe_unused]] const V *edges)
    {
        if (BY_LIBRARY && last >= LIBRARY_MIN) {
            memcpy(p, head, last);
            return;
        }
        size_t at = 0;
        if constexpr (ALIGNED) {
            Ops::store(p, edges[0]);
            at = W - (reinterpret_cast<uintptr_t>(p) & (W - 1));
        }
        for (; at + 2 * W <= last; at += 2 * W) {
            V a = Ops::load(head + at), b = Ops::load(head + at + W);
            if constexpr (ALIGNED) {
                Ops::store_aligned(p + at, a);
                Ops::store_aligned(p + at + W, b);
            } else {
                Ops::store(p + at, a);
                Ops::store(p + at + W, b);
            }
        }
        if constexpr (ALIGNED) {
            if (at + W <= last)
                Ops::store_aligned(p + at, Ops::load(head + at));
            Ops::store(p + last - W, edges[1]);
        } else if (at < last) {
            Ops::store(p + at, Ops::load(head + at));
            if (at + W < last)
                Ops::store(p + at + W, Ops::load(head + at + W));
        }
    }

    // Writes all the lines of a group whose head has PIECES pieces, or more
    // than PIECES_MAX (COPIED), as many at a time as the output has room for.
    template <int HALVES, int PIECES>
    [[LINES_TARGET]] static void write(Output &out, const Lines &lines, const Group &g)
    {
        typedef typename Ops::template End<HALVES> End;
        constexpr int HELD = PIECES == COPIED ? 0 : std::min(PIECES, HELD_MAX<HALVES>);
        constexpr int RELOADED = PIECES == COPIED ? 0 : PIECES - HELD;
        const size_t line_len = lines.line_len, last = line_len - End::bytes(lines);
        const char *const head = g.head;
        V held[HELD > 0 ? HELD : 1];
        load_held(held, head, std::make_index_sequence<HELD>());
        V edges[2];
        if constexpr (PIECES == COPIED && ALIGNED) {
            edges[0] = Ops::load(head);
            edges[1] = Ops::load(head + last - W);
        }
        const typename End::State end = End::start(g, head + last);
        const unsigned char *entry = g.table + End::first_entry(lines);
        for (int j = 0; j < TAIL_ORDERS;) {
            int fit = room_for(out, line_len, TAIL_ORDERS - j);
            char *p = out.pos;
#pragma GCC unroll 4
            for (int stop = j + fit; j < stop; j++, entry += End::ENTRY, p += line_len) {
                if (PIECES == COPIED)
                    copy_head(p, head, last, edges);
                store_held(p, held, std::make_index_sequence<HELD>());
                store_from_head<HELD>(p, head, std::make_index_sequence<RELOADED>());
                End::put(p + last, end, entry);
            }
            out.pos = p;
        }
    }

    template <int HALVES, size_t... PIECES>
    static constexpr std::array<GroupWriter, sizeof...(PIECES)> loops(std::index_sequence<PIECES...>)
    {
        return {write<HALVES, static_cast<int>(PIECES)>...};
    }

    // The loop made for a head of this many pieces.
    template <int HALVES> static GroupWriter for_halves(const Lines &lines)
    {
        static constexpr auto by_pieces = loops<HALVES>(std::make_index_sequence<PIECES_MAX + 1>());
        const size_t last = lines.line_len - Ops::template End<HALVES>::bytes(lines);
        const size_t pieces = (last + W - 1) / W;
        return pieces <= static_cast<size_t>(PIECES_MAX) ? by_pieces[pieces] : write<HALVES, COPIED>;
    }
};

// The version's writer: the loop made for lines of this layout.
template <class Ops> GroupWriter writer(const Lines &lines)
{
    return lines.halves == 2 ? Loop<Ops>::template for_halves<2>(lines)
                             : Loop<Ops>::template for_halves<1>(lines);
}

} // namespace
