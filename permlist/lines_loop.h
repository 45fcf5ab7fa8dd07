// The one loop that writes a group's lines, for every version. A version's
// file defines LINES_TARGET, the attribute that lets its functions use its
// instructions (empty where every processor has them), includes this file
// and its kind of end's header, and makes its LineVersion of
// Loop<Ops>::loop_for, which gives the loop for a run's lines, Ops being
// its operations (LineOps). Internal linkage: each version's file compiles
// its own copy for its own instructions.
#pragma once

#include "lines.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

// The vector registers that a version may hold values in: sixteen in 64-bit
// x86 and eight in 32-bit x86 (AVX-512's further sixteen take instructions
// that no version uses), 32 in 64-bit ARM. Elsewhere none are counted,
// their number not being known here, so that no head is held.
#if defined(__x86_64__)
constexpr int VECTOR_REGISTERS = 16;
#elif defined(__i386__)
constexpr int VECTOR_REGISTERS = 8;
#elif defined(__aarch64__)
constexpr int VECTOR_REGISTERS = 32;
#else
constexpr int VECTOR_REGISTERS = 0;
#endif

// The alignment of the write loops' code: a cache line.
constexpr int LOOP_ALIGN = 64;

// A kind of end: how a version puts the tail texts into a line's last
// bytes. The two are Shuffled (lines_shuffle.h) and Staged
// (lines_staged.h), whose headers include this one first.
template <class End>
concept LineEnd = requires(const Lines &lines, const Group &g, const char *head_end, char *p,
                           const typename End::State &s, const unsigned char *entry)
{
    // Bytes from one entry to the next, and the registers that put keeps
    // busy, which the loop does not hold pieces in.
    static_cast<size_t>(End::ENTRY);
    static_cast<int>(End::REGISTERS);
    // A constant expression, which loop_for's static_assert reads.
    requires(End::bytes(Lines{TWO_HALVES_LINE_MIN, 2}) > 0);
    End::bytes(lines);
    End::first_entry(lines);
    // What a group's lines share, loaded once a group.
    End::start(g, head_end);
    // At p, the end's place in the line.
    End::put(p, s, entry);
};

// The 32-byte copy of a long head stores pieces at multiples of W, where
// they cross no cache line (Loop::copy_head).
template <class V> constexpr bool ALIGNED_COPY = sizeof(V) >= 32;

// A version's operations on its vectors of W bytes (V).
template <class Ops>
concept LineOps = requires(void *p, const void *q, typename Ops::V v)
{
    // The registers beside the End's hold the first pieces of a head.
    static_cast<int>(Ops::REGISTERS);
    Ops::load(q);
    Ops::store(p, v);
    requires(!ALIGNED_COPY<typename Ops::V>) || requires
    {
        Ops::store_aligned(p, v);
    };
    // Bitwise or, which lays the texts over the zeros of the head.
    Ops::either(v, v);
    requires LineEnd<typename Ops::template End<1>> && LineEnd<typename Ops::template End<2>>;
};

template <LineOps Ops> struct Loop {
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
    // Only a line with two halves is that long: copy_head tells the compiler
    // so, which then unrolls the copy of a line with one half.
    static constexpr bool BY_LIBRARY = W == 16;
    static constexpr size_t LIBRARY_MIN = UINTPTR_MAX >= UINT64_MAX ? 512 : 4096;
    static_assert(ONE_HALF_LINE_MAX < LIBRARY_MIN,
                  "the library never copies the head of a line with one half");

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
    static constexpr bool ALIGNED = ALIGNED_COPY<V>;

    template <int HALVES>
    [[gnu::always_inline, LINES_TARGET]] static inline void copy_head(char *p, const char *head, size_t last,
                                                                      [[maybe_unused]] const V *edges)
    {
        if (BY_LIBRARY && last >= LIBRARY_MIN) {
            if constexpr (HALVES == 1)
                __builtin_unreachable();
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
    // It starts on a cache line, so that where its inner loop falls, on
    // which the loop's speed can hang, is set by its own code alone, not by
    // the code that the linker puts before it (git show
    // e2ee201:bench/results/permlist-baseline.md, GCC 32-bit ssse3).
    template <int HALVES, int PIECES>
    [[gnu::aligned(LOOP_ALIGN), LINES_TARGET]] static void write(Output &out, const Lines &lines,
                                                                 const Group &g)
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
                    copy_head<HALVES>(p, head, last, edges);
                store_held(p, held, std::make_index_sequence<HELD>());
                store_from_head<HELD>(p, head, std::make_index_sequence<RELOADED>());
                // Last, over the head's last piece, which runs on into the end.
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
