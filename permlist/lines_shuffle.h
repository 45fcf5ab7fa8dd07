// The line ends of the versions that shuffle: a line's end is the head's
// bytes OR'ed with byte shuffles of the group's source, which holds its
// five tail texts; each arrangement has a mask that puts them in its order.
//
// The source is 32 bytes: the five texts, ascending, each at a place of its
// own. With one half they stand three apart in it; with two, five apart
// across both.
//
// A mask covers the line's last mask_window bytes: its last 32, or all of a
// shorter line. It puts the texts in the arrangement's order there, ending
// just before the line's newline: 32 bytes for each half of the source,
// each byte the index of a source byte within that half, or 0x80 where the
// half gives nothing. The shuffles of every version make such a byte zero,
// so that the head's bytes OR'ed with the shuffle stay as they are.
#pragma once

#include "lines.h"

#include <algorithm>

namespace shuffle
{

size_t tail_bytes(const Lines &lines);
void put_tail(const Lines &lines, const Text *const *texts, unsigned char *source);
size_t entry_bytes(const Lines &lines);
void put_entry(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
               unsigned char *mask);

inline size_t mask_window(const Lines &lines)
{
    return std::min<size_t>(lines.line_len, 32);
}

} // namespace shuffle

// The End, for the files of the versions, which define LINES_TARGET.
#ifdef LINES_TARGET

namespace
{

// The End of lines_loop.h for a version whose Ops also have
//
//     static V shuffle(V source, V mask);  // a mask byte of 0x80 gives zero
//     static V source(const unsigned char *half); // a 16-byte half of the source
//
// A line ends in one store of the vector's width, or in two of 16 bytes
// where the texts take both halves of the source. A 32-byte store of a line
// shorter than that runs on over the start of the next line, which is
// written after it, or into the room past the buffer's end.
template <class Ops, int HALVES> struct Shuffled {
    typedef typename Ops::V V;
    static constexpr size_t W = sizeof(V);
    static constexpr bool TWO_STORES = W == 16 && HALVES == 2;
    static constexpr size_t ENTRY = 32 * HALVES;
    // The head's last bytes, the sources, the value being made and the mask.
    static constexpr int REGISTERS = (TWO_STORES ? 2 : 1) + HALVES + 2;

    struct State {
        V end0, end1, source0, source1;
    };

    static constexpr size_t bytes(const Lines &lines)
    {
        return std::min(lines.line_len, TWO_STORES ? 32 : W);
    }

    // Where in each mask this version's stores begin.
    static size_t first_entry(const Lines &lines) { return shuffle::mask_window(lines) - bytes(lines); }

    [[gnu::always_inline, LINES_TARGET]] static inline State start(const Group &g, const char *end)
    {
        State s = {Ops::load(end), {}, Ops::source(g.tail), {}};
        if constexpr (TWO_STORES)
            s.end1 = Ops::load(end + 16);
        if constexpr (HALVES == 2)
            s.source1 = Ops::source(g.tail + 16);
        return s;
    }

    [[gnu::always_inline, LINES_TARGET]] static inline V made(V end, const State &s, const unsigned char *m)
    {
        V v = Ops::either(end, Ops::shuffle(s.source0, Ops::load(m)));
        if constexpr (HALVES == 2)
            v = Ops::either(v, Ops::shuffle(s.source1, Ops::load(m + 32)));
        return v;
    }

    [[gnu::always_inline, LINES_TARGET]] static inline void put(char *p, const State &s,
                                                                const unsigned char *m)
    {
        Ops::store(p, made(s.end0, s, m));
        if constexpr (TWO_STORES)
            Ops::store(p + 16, made(s.end1, s, m + 16));
    }
};

} // namespace

#endif
