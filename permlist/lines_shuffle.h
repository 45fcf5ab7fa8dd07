// The shuffled ends, of the versions that shuffle: a line's end is the
// head's bytes OR'ed with byte shuffles of the group's source, which holds
// its five tail texts; each arrangement has a mask that puts them in its
// order.
//
// The source is two parts of PART bytes, one shuffle's reach: the five
// texts, ascending, each at a place of its own, a stride apart: with one
// half ONE_HALF_TEXT_MAX, within the first part; with two, TEXT_MAX, across
// both.
//
// A mask covers the line's last mask_span bytes: its last MASK, or all of a
// shorter line. It puts the texts in the arrangement's order there, ending
// just before the line's newline: MASK bytes for each part of the source,
// each byte the index of a source byte within that part, or 0x80 where the
// part gives nothing. The shuffles of every version make such a byte zero,
// so that the head's bytes OR'ed with the shuffle stay as they are.
#pragma once

#include "lines.h"

#include <algorithm>
#include <concepts>

namespace shuffle
{

constexpr size_t PART = 16;
constexpr size_t SOURCE = 2 * PART;
constexpr size_t MASK = 32;

// An entry is a mask for each part that the texts take.
constexpr size_t entry_bytes(int halves)
{
    return MASK * static_cast<size_t>(halves);
}

inline size_t mask_span(const Lines &lines)
{
    return std::min(lines.line_len, size_t{MASK});
}

size_t tail_bytes(const Lines &lines);
void put_tail(const Lines &lines, const Text *const *texts, unsigned char *source);
size_t entry_bytes(const Lines &lines);
void put_entry(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
               unsigned char *mask);

} // namespace shuffle

// The End, for the files of the versions, which define LINES_TARGET.
#ifdef LINES_TARGET

#include "lines_loop.h"

namespace
{

// What a version that shuffles has beyond LineOps (lines_loop.h).
template <class Ops>
concept ShufflingOps = requires(typename Ops::V v, const unsigned char *part)
{
    // A mask byte of 0x80 gives zero.
    Ops::shuffle(v, v);
    // A part of the source, in the form that the shuffle takes.
    Ops::source(part);
};

// The LineEnd (lines_loop.h) of a version that shuffles. A line ends in
// one store of the vector's width, or in two of 16 bytes
// where the texts take two halves. A 32-byte store of a line shorter than
// that runs on over the start of the next line, which is written after it,
// or into the room past the buffer's end.
template <ShufflingOps Ops, int HALVES> struct Shuffled {
    typedef typename Ops::V V;
    static constexpr size_t W = sizeof(V);
    static constexpr bool TWO_STORES = W == 16 && HALVES == 2;
    static constexpr size_t STORED = TWO_STORES ? 2 * W : W;
    static_assert(STORED <= shuffle::MASK, "the stores stay within what the masks cover");
    static constexpr size_t ENTRY = shuffle::entry_bytes(HALVES);
    // The head's last bytes, the source's parts, the value being made and the
    // mask.
    static constexpr int REGISTERS = (TWO_STORES ? 2 : 1) + HALVES + 2;

    struct State {
        V end0, end1, source0, source1;
    };

    static constexpr size_t bytes(const Lines &lines) { return std::min(lines.line_len, size_t{STORED}); }

    // Where in each mask this version's stores begin.
    static size_t first_entry(const Lines &lines) { return shuffle::mask_span(lines) - bytes(lines); }

    [[gnu::always_inline, LINES_TARGET]] static inline State start(const Group &g, const char *end)
    {
        State s = {Ops::load(end), {}, Ops::source(g.tail), {}};
        if constexpr (TWO_STORES)
            s.end1 = Ops::load(end + W);
        if constexpr (HALVES == 2)
            s.source1 = Ops::source(g.tail + shuffle::PART);
        return s;
    }

    [[gnu::always_inline, LINES_TARGET]] static inline V made(V end, const State &s, const unsigned char *m)
    {
        V v = Ops::either(end, Ops::shuffle(s.source0, Ops::load(m)));
        if constexpr (HALVES == 2)
            v = Ops::either(v, Ops::shuffle(s.source1, Ops::load(m + shuffle::MASK)));
        return v;
    }

    [[gnu::always_inline, LINES_TARGET]] static inline void put(char *p, const State &s,
                                                                const unsigned char *m)
    {
        Ops::store(p, made(s.end0, s, m));
        if constexpr (TWO_STORES)
            Ops::store(p + W, made(s.end1, s, m + W));
    }
};

} // namespace

#endif
