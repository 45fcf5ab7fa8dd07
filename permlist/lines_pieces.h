// How every version's loop takes a line's head, and the one dispatch that
// picks the loop made for a run's lines.
//
// A line is its head, in pieces of the version's vector width, then its
// last one or two 16-byte halves (HALVES), the head's bytes OR'ed with the
// tail texts. Each loop is a template Loop<HALVES, PIECES>, with a static
// function `write` of write_group's form. PIECES is how many head pieces it
// loads once and holds in registers for the whole group, or FROM_HEAD: it
// copies them from the head for every line. A version holds at most
// HELD_MAX pieces, with its reason beside it. Lines with two halves have
// texts of four bytes or more, and so some 300 bytes: those always copy.
//
// Everything here is static, so that each file that includes it has its own
// copy, built for its own processors.
#pragma once

#include "lines.h"

#include <array>
#include <utility>

namespace pieces
{

constexpr int FROM_HEAD = -1;

// How many registers hold the pieces: PIECES, or one, unused, for FROM_HEAD.
template <int PIECES> constexpr int HELD = PIECES > 0 ? PIECES : 1;

// The indices of the pieces held, none for FROM_HEAD. The loops load and
// store the held pieces by these constant indices, in fold expressions,
// rather than in loops over the array: clang leaves an array that a loop
// indexes on the stack, and then loads every held piece from there again for
// every line, which cost its short lines up to half their speed.
template <int PIECES> using Held = std::make_index_sequence<(PIECES > 0 ? PIECES : 0)>;

typedef void (*GroupWriter)(Output &, const Lines &, const Group &);

template <template <int, int> class Loop, size_t... PIECES>
static constexpr std::array<GroupWriter, sizeof...(PIECES)> held_loops(std::index_sequence<PIECES...>)
{
    return {Loop<1, static_cast<int>(PIECES)>::write...};
}

// Writes all the lines of a group by the loop made for their layout: the
// head's `count` pieces held while there are at most HELD_MAX, else copied.
template <template <int, int> class Loop, int HELD_MAX>
static void write_group(Output &out, const Lines &lines, const Group &g, size_t count)
{
    static constexpr auto held = held_loops<Loop>(std::make_index_sequence<HELD_MAX + 1>());
    if (lines.halves == 2)
        Loop<2, FROM_HEAD>::write(out, lines, g);
    else if (count > static_cast<size_t>(HELD_MAX))
        Loop<1, FROM_HEAD>::write(out, lines, g);
    else
        held[count](out, lines, g);
}

} // namespace pieces
