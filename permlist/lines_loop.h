// The one loop that writes a group's lines, for every version. A version's
// file defines LINES_TARGET, the attribute that lets its functions use its
// instructions (empty where every processor has them), includes this file
// and its family's header, and puts Loop<Ops>::loop_for, which gives the
// loop for a run's lines, in its LineVersion, Ops being its operations:
//
//     struct Ops {
//         typedef ... V;                           // a vector of W bytes
//         static constexpr int REGISTERS = ...;    // vector registers, 0 if none
//         static V load(const void *p);
//         static void store(void *p, V v);
//         static void store_aligned(void *p, V v); // 32-byte V: p a multiple of 32
//         static V either(V a, V b);               // bitwise or
//         template <int HALVES> using End = ...;   // its family's line end
//     };
//
// and its family's line end, Staged (lines_staged.h) or Shuffled
// (lines_shuffle.h):
//
//     struct End {
//         static constexpr size_t ENTRY = ...;     // bytes from one entry to the next
//         static constexpr int REGISTERS = ...;    // vector registers that put takes
//         struct State;                            // what start loads once a group
//         static constexpr size_t bytes(const Lines &lines);       // of the end
//         static size_t first_entry(const Lines &lines);           // where put reads an entry
//         static State start(const Group &g, const char *end);     // end: in g's head
//         static void put(char *p, const State &s, const unsigned char *entry); // p: in the line
//     };
//
// Internal linkage: each version's file compiles its own copy for its own
// instructions.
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

    // A head of up to PIECES_MAX pieces is stored by a loop made for its
    // count, piece by piece at fixed places: the first HELD_MAX from
    // registers loaded once a group, as many as the registers hold beside
    // the End's, the others loaded from the head for every line. A longer
    // head is copied by copy_head, whose own work is then small beside the
    // line's stores.
    static constexpr int PIECES_MAX = 256 / W;
    template <int HALVES>
    static constexpr int HELD_MAX = std::max(0, Ops::REGISTERS - Ops::template End<HALVES>::REGISTERS);
    static constexpr int COPIED = -1;

    // Where the moves are 16 bytes, the C library's memcpy copies a head of
    // LIBRARY_MIN bytes or more: its own wider moves, or in 32-bit code the
    // processor's string move, gain more there than its call costs; the
    // 32-byte loop's copy is the faster at every length. Both are measured
    // (MAINTAINING.md's speed section).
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
    // pieces, two pieces a step. A store across the end of a cache line costs
    // two, so the 32-byte copy stores its first piece where it falls, then
    // aligned pieces, then the last one, ending at `last`; `edges` holds the
    // first and the last, the same in every line. 16-byte stores fall across
    // less often, and there the bookkeeping of alignment cost what it saved:
    // the 16-byte copy stores from the line's start.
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

    template <size_t... PIECES>
    static constexpr std::array<GroupLoop, sizeof...(PIECES)> loops(std::index_sequence<PIECES...>)
    {
        return {write<1, static_cast<int>(PIECES)>...};
    }

    template <int HALVES> static constexpr size_t pieces(const Lines &lines)
    {
        return (lines.line_len - Ops::template End<HALVES>::bytes(lines) + W - 1) / W;
    }

    // With one half, the loop made for the head's pieces. With two, every
    // head is longer than PIECES_MAX pieces, so their loop alone is built.
    static GroupLoop loop_for(const Lines &lines)
    {
        static_assert(pieces<2>(Lines{TWO_HALVES_LINE_MIN, 2}) > static_cast<size_t>(PIECES_MAX),
                      "no line with two halves has a head of PIECES_MAX pieces or fewer");
        if (lines.halves == 2)
            return write<2, COPIED>;
        static constexpr auto by_pieces = loops(std::make_index_sequence<PIECES_MAX + 1>());
        const size_t n = pieces<1>(lines);
        return n <= static_cast<size_t>(PIECES_MAX) ? by_pieces[n] : write<1, COPIED>;
    }
};

} // namespace
