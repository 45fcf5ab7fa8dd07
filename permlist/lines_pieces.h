// How every version's loop takes a line's head, and the one dispatch that
// picks the loop made for a run's lines.
//
// A line is its head, in pieces of the version's vector width, then its
// last one or two 16-byte halves (HALVES), the head's bytes OR'ed with the
// tail texts. Each loop is a template Loop<HALVES, PIECES>, with a static
// function `write` of write_group's form. PIECES is how many head pieces it
// loads once and holds in registers for the whole group, or FROM_HEAD: it
// copies them from the head for every line, or BY_LIBRARY: it copies the
// head with the C library's memcpy. A version holds at most HELD_MAX
// pieces, with its reason beside it. Lines with two halves have texts of
// four bytes or more, and so some 300 bytes: those always copy.
//
// Everything here is static, so that each file that includes it has its own
// copy, built for its own processors.
#pragma once

#include "lines.h"

#include <array>
#include <cstring>
#include <numeric>
#include <utility>

namespace pieces
{

constexpr int FROM_HEAD = -1;
constexpr int BY_LIBRARY = -2;

// The SSSE3 loop copies a head of LIBRARY_COPY_MIN bytes or more with
// memcpy. The C library picks its copy for the processor it runs on, and
// where that has moves wider than 16 bytes it makes them: on x86-64 with
// AVX2, 32-byte moves or rep movsb, which took its lines of 300 bytes and
// more from 17 or 18 GB/s to 21 to 31. Below some 400 bytes the call and
// the library's choice of path cost more than they save: heads of 263 to
// 322 bytes (-n 95 to 115) measured 1.34 to 1.64 times the store limit
// through the library and 1.20 to 1.43 by the loop's own copy, and those of
// 362 to 382 bytes (-n 125 and 130) level either way. 32-bit
// x86 measured slower through the library up to some 1000 bytes a head, and
// faster from there on. Where the library has no wider moves it moves 16
// bytes a store as the loops do, and the call is small beside a long copy.
// The AVX2 loop's own 32-byte copy measured faster than the library's.
// From some 4 kB the library copies with rep movsb, which on an AMD EPYC
// wrote heads of 13 to 48 kB at 1.0 to 2.1 times the store limit as the
// line length went, against 0.9 to 1.1 with it turned off: in pieces of 2
// kB the worst came to 1.33 and the best lost up to a fifth, and the loop's
// own copy was 1.07 to 1.51. The SSSE3 loop is chosen for such lines only on
// processors without AVX2, whose string moves could not be measured here,
// so it keeps the library's copy.
#if defined(__i386__)
constexpr size_t LIBRARY_COPY_MIN = 1024;
#else
constexpr size_t LIBRARY_COPY_MIN = 384;
#endif

// How many registers hold the pieces: PIECES, or one, unused, for those
// that copy.
template <int PIECES> constexpr int HELD = PIECES > 0 ? PIECES : 1;

// The indices of the pieces held, none for those that copy. The loops load and
// store the held pieces by these constant indices, in fold expressions,
// rather than in loops over the array: clang leaves an array that a loop
// indexes on the stack, and then loads every held piece from there again for
// every line, which cost its short lines up to half their speed.
template <int PIECES> using Held = std::make_index_sequence<(PIECES > 0 ? PIECES : 0)>;

typedef void (*GroupWriter)(Output &, const Lines &, const Group &);

// The loops that copy through the library stay functions of their own: made
// part of the dispatch, they left GCC's other loops there up to half as
// fast. A call of memcpy a line costs more than one call a group.
template <template <int, int> class Loop, int HALVES>
[[gnu::noinline]] static void write_by_library(Output &out, const Lines &lines, const Group &g)
{
    Loop<HALVES, BY_LIBRARY>::write(out, lines, g);
}

template <template <int, int> class Loop, size_t... PIECES>
static constexpr std::array<GroupWriter, sizeof...(PIECES)> held_loops(std::index_sequence<PIECES...>)
{
    return {Loop<1, static_cast<int>(PIECES)>::write...};
}

// Writes all the lines of a group by the loop made for their layout: the
// head's `count` pieces held while there are at most HELD_MAX, else copied;
// where the version copies by the LIBRARY, heads from LIBRARY_COPY_MIN bytes
// on with memcpy.
template <template <int, int> class Loop, int HELD_MAX, bool LIBRARY>
static void write_group(Output &out, const Lines &lines, const Group &g, size_t count)
{
    static constexpr auto held = held_loops<Loop>(std::make_index_sequence<HELD_MAX + 1>());
    if constexpr (LIBRARY) {
        if (lines.line_len - 16 * static_cast<size_t>(lines.halves) >= LIBRARY_COPY_MIN) {
            if (lines.halves == 2)
                write_by_library<Loop, 2>(out, lines, g);
            else
                write_by_library<Loop, 1>(out, lines, g);
            return;
        }
    }
    if (lines.halves == 2)
        Loop<2, FROM_HEAD>::write(out, lines, g);
    else if (count > static_cast<size_t>(HELD_MAX))
        Loop<1, FROM_HEAD>::write(out, lines, g);
    else
        held[count](out, lines, g);
}

// How a loop stores each line: `count` pieces of `piece` bytes from the
// line's start, then `ends` stores of `end_width` bytes from `end_at`; and
// how many texts it loads for the line besides.
struct LineStores {
    size_t count, piece, end_at, ends, end_width, loads;
};

// What line_cost counts, in tenths of a store. A store costs the processor
// its place on the way to the cache, whatever its width: the bytes
// themselves set no loop apart. One that falls across the end of a 64-byte
// cache line is made as two, and costs more the wider it is. Fitted by least
// squares to the rates of the two shuffling loops, forced, at every count
// from 13 to 40 (lines of 33 to 114 bytes) in two runs on an AMD EPYC, a
// store across cost 0.71 to 0.95 of a store more at 16 bytes and 2.05 to
// 2.12 more at 32, by build (GCC, clang, 32-bit x86); counting the bytes
// stored as well took the fit no closer. A rule on the fit's own weights
// took the slower loop at -n 18 in GCC's build by 12 to 14%. These weights,
// a little lower, are of those near the fit the ones that lost the least
// speed, the rule choosing at each count, over those runs and two more of
// -n 18 and 23 to 29: more than 10% behind the faster loop in 2 of 179
// measurements (a count in a build in a run), against 18 for a rule that
// counted the bytes and the stores. A load of a text, as the loop without
// shuffles makes, counts as a store.
constexpr unsigned STORE = 10, LOAD = 10, ACROSS_16 = 5, ACROSS_32 = 19;

// What one store of `width` bytes, `at` bytes into the line, costs, summed
// over the places in a 64-byte cache line where a line can begin: a store at
// each, and more at those that put it across the cache line's end. The
// output buffer starts on a 64-byte boundary and its lines follow each other,
// so they begin at every multiple of gcd(line_len, 64) in a cache line, as
// often at each.
static unsigned store_cost(size_t line_len, size_t at, size_t width)
{
    const size_t step = std::gcd(line_len, size_t{64});
    unsigned cost = 0;
    for (size_t start = 0; start < 64; start += step) {
        cost += STORE;
        if ((start + at) % 64 + width > 64)
            cost += width == 32 ? ACROSS_32 : ACROSS_16;
    }
    return cost;
}

// What a line costs a loop, summed over the places where lines begin. The
// AVX2 loop's copied heads go in stores aligned to 32 bytes, which never
// cross, and so cost it less than counted here; it is the cheaper loop for
// them even so.
//
// On these weights the 16-byte loop is the cheaper at lines of up to 16
// bytes, one store against one of 32 bytes; at lines of 33 to 47 bytes (-n
// 13 to 17), three stores against two of 32, which cross nearly once a line
// between them; and at lines of 65 to 79 bytes but 72 (-n 24, 25, 27 and
// 28), five stores against three. Lines of 48 and 72 bytes (-n 18 and 26)
// begin on multiples of 16 and of 8, where a 32-byte store crosses less
// often, and there, as everywhere else, the AVX2 loop, with fewer stores, is
// the cheaper. The loop without shuffles stores as the 16-byte loop does and
// loads its texts besides, so it is never the cheaper of the two.
static unsigned line_cost(size_t line_len, const LineStores &s)
{
    unsigned cost = static_cast<unsigned>(64 / std::gcd(line_len, size_t{64}) * s.loads) * LOAD;
    for (size_t i = 0; i < s.count; i++)
        cost += store_cost(line_len, i * s.piece, s.piece);
    for (size_t i = 0; i < s.ends; i++)
        cost += store_cost(line_len, s.end_at + i * s.end_width, s.end_width);
    return cost;
}

// The stores of the 16-byte loops: the head in 16-byte pieces, then one
// 16-byte store for each of the line's last halves; and `loads` texts.
[[maybe_unused]] static unsigned line_cost_16(const Lines &lines, size_t loads)
{
    const size_t halves = static_cast<size_t>(lines.halves), last = lines.line_len - 16 * halves;
    return line_cost(lines.line_len, {(last + 15) / 16, 16, last, halves, 16, loads});
}

} // namespace pieces
