// The output buffer as the line loops fill it; sink.cpp writes it out and
// holds make_room.
#pragma once

#include <cstddef>

// Lines are put at `pos` while they fit below `limit`, the end of a block.
// Past `limit` lies room for the header only, and SLACK for the stores that
// reach past a line's end. Five packets or fewer give fewer lines than a
// block, which go in without room_for: the part below `limit` is sized to
// hold them all. From six packets on, the header is shorter than that part
// (asserted in permlist.cpp), so a loop never finds `pos` past `limit`.
struct Output {
    char *buf;
    char *pos;
    char *limit;
};

// How many of the `left` lines of line_len bytes that a group still has go
// into the buffer now, writing it out first when not one fits. The common
// case, all of them, is decided inline so that a loop keeps its registers.
int make_room(Output &out, size_t line_len, int left);

inline int room_for(Output &out, size_t line_len, int left)
{
    if (out.limit - out.pos >= static_cast<ptrdiff_t>(static_cast<size_t>(left) * line_len))
        return left;
    return make_room(out, line_len, left);
}
