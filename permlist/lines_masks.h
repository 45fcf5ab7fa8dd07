// The shuffle masks of the versions that shuffle (lines_avx2.cpp, and
// lines16.h for SSSE3 and NEON): how a group's tail texts stand in its
// source, and how each arrangement's mask puts them in place.
//
// The source is 32 bytes: the five tail texts, ascending, each at a place
// of its own, MASK_SLOT bytes apart. While every text has at most three
// bytes they stand three apart in the first 16-byte half; longer ones stand
// five apart across both halves.
//
// A mask covers the line's last mask_window bytes: its last 32, or all of a
// shorter line. It puts the texts in the arrangement's order there, ending
// just before the line's newline. With one half it is 32 bytes, with two it
// is two of 32, one for each half. A mask byte is the index of a source byte
// within its half, or 0x80 where that half gives nothing; the shuffles of
// every version make such a byte zero, so that the head's bytes OR'ed with
// the shuffle stay as they are.
#pragma once

#include "lines.h"

#include <algorithm>

constexpr size_t MASK_SOURCE_BYTES = 32;

// The bytes at the end of a line that a mask covers.
inline size_t mask_window(const Lines &lines)
{
    return std::min<size_t>(lines.line_len, 32);
}

// The masks and sources above, for every version that shuffles.
extern const TailForm SHUFFLE_FORM;
