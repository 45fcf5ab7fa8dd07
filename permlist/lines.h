// What the generator's enumeration (permlist.cpp) and the versions of its
// line loop share: the layout of a run's lines, one group of them, and the
// entry points of a version.
//
// The orders come in groups of TAIL_ORDERS lines that share all but their
// last TAIL positions. A line is its group's head, whose place for the tail
// texts is zero, with the group's TAIL texts put there in one of their
// TAIL_ORDERS arrangements, in lexicographic order. A version takes the
// tail texts of each group, and a table of the arrangements for each
// pattern of text widths, in a form of its family's own, and writes the
// group's lines from them; every version writes the same bytes.
#pragma once

#include "output.h"

#include <cstddef>

// How many trailing positions a group varies, and how many lines that is.
constexpr int TAIL = 5;
constexpr int TAIL_ORDERS = 1 * 2 * 3 * 4 * 5;
static_assert(TAIL == 5, "TAIL_ORDERS is TAIL factorial");

// A packet number as text with its trailing space, padded with zeros to
// eight bytes so that it can be copied with one fixed-size move. The
// longest, "9999 ", has TEXT_MAX bytes.
struct Text {
    char bytes[8];
    size_t len;
};
constexpr size_t TEXT_MAX = 5;

// Room past the end of every line, head and buffer, so that a loop's vector
// loads and stores may run over the end of what they move.
constexpr size_t SLACK = 128;

// What the loops read of a run: the length of its lines (every line holds
// every packet once, so all have one length), and the 16-byte halves that a
// line's tail texts need: one while every text has at most three bytes
// (packets below 100, five texts of at most 15 bytes), else two.
struct Lines {
    size_t line_len;
    int halves;
};

// One group: its head, a whole line but for the zeros where the tail texts
// go; its tail texts, as put_tail put them; and the table that put_entry
// made for the widths of these texts, one entry per arrangement.
struct Group {
    const char *head;
    const unsigned char *tail;
    const unsigned char *table;
};

// The loop that writes all the lines of a group.
typedef void (*GroupWriter)(Output &out, const Lines &lines, const Group &g);

// One version of the line loop, for the processors that `supported`
// accepts. A version that this build does not carry has no writer.
struct LineVersion {
    const char *name;
    bool (*supported)();
    // The bytes of a group's tail, and how its TAIL texts (ascending) go in.
    size_t (*tail_bytes)(const Lines &lines);
    void (*put_tail)(const Lines &lines, const Text *const *texts, unsigned char *tail);
    // The bytes of a table entry, and the entry of one arrangement:
    // arrangement[t] is which of the tail texts stands at tail position t,
    // widths[i] is the width of text i.
    size_t (*entry_bytes)(const Lines &lines);
    void (*put_entry)(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
                      unsigned char *entry);
    // The loop made for lines of this layout, chosen once for the run.
    GroupWriter (*writer)(const Lines &lines);
};

#include "families.h"

// Every version of the list, whether this build carries it or not, the
// name it is listed under, which PERMLIST_SIMD takes, and the width of its
// moves: AVX2_LINES_NAME and AVX2_LINES_WIDTH for AVX2_LINES.
#define LINE_VERSION(name, object, family, width)                                                            \
    extern const LineVersion object;                                                                         \
    constexpr char object##_NAME[] = #name;                                                                  \
    constexpr size_t object##_WIDTH = width;
#include "versions.def"
#undef LINE_VERSION

// The entry of a version that this build does not carry.
#define NOT_IN_THIS_BUILD(object)                                                                            \
    const LineVersion object = {object##_NAME, [] { return false; }, nullptr, nullptr, nullptr, nullptr,                   \
                                nullptr}
