// What the versions of the generator's line loop are given, and the
// interface behind which each of them stands.
//
// The orders come in groups of TAIL_ORDERS lines that share all but their
// last TAIL positions (see permlist.cpp). A group's lines are all alike but
// for those TAIL packet texts: each line is the group's rendered head, whose
// place for the tail texts is zero, with the texts OR'ed in. The versions
// that shuffle make them with byte shuffles of the group's five texts
// (lines_masks.h); the one that does not ORs three or five loads from a
// staging area into the line's last one or two 16-byte stores
// (lines_plain.h). The versions differ only in how they move those bytes;
// every one of them writes the same lines.
#pragma once

#include "output.h"

#include <cstddef>
#include <cstdint>

// How many trailing positions a group varies, and how many lines that is.
// The tail is five throughout: the count of lines here, the enumeration's
// runs of six groups and the plain version's pairs of texts are written for
// it, and static_asserts beside them say so.
constexpr int TAIL = 5;
constexpr int TAIL_ORDERS = 1 * 2 * 3 * 4 * 5;
static_assert(TAIL == 5, "TAIL_ORDERS is TAIL factorial");

// A packet number as text with its trailing space, padded with zeros to
// eight bytes so that it can be copied with one fixed-size move. The
// longest, "9999 ", has five bytes, so a group's tail texts take at most
// TAIL_BYTES_MAX bytes.
struct Text {
    char bytes[8];
    size_t len;
};
constexpr size_t TEXT_MIN = 2;
constexpr size_t TEXT_MAX = 5;
constexpr size_t TAIL_BYTES_MAX = TAIL * TEXT_MAX;

// Room past the end of every line, head and buffer, so that fixed-size
// vector loads and stores may run over the end of what they move.
constexpr size_t SLACK = 128;

// What the loops read of one run: the length of its lines (every line holds
// every packet once, so all have one length), the lines in a group, and the
// 16-byte halves that the tail texts need: one while every text has at most
// three bytes (packets up to 100, whose five texts take at most 15 bytes),
// else two.
struct Lines {
    size_t line_len;
    int orders;
    int halves;
};

// One group as the loops read it: its rendered head, the line but for its
// tail texts, whose place is zero; the tail texts in the form its version
// puts them (TailForm::put_tail); and the table entries of every
// arrangement, in lexicographic order, for these texts' widths.
struct Group {
    const char *head;
    const unsigned char *tail;
    const unsigned char *table;
};

// How a version wants a group's tail texts and the arrangements of them.
// The program builds, for every pattern of text widths, a table of one entry
// per arrangement, and for every group the tail in this form.
struct TailForm {
    // Bytes of one table entry.
    size_t (*entry_bytes)(const Lines &lines);
    // The entry of one arrangement: arrangement[t] is which of the tail
    // texts (ascending) stands at tail position t; widths[i] is the width of
    // text i.
    void (*write_entry)(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
                        unsigned char *entry);
    // Bytes of a group's tail, and how the five texts (ascending) go in.
    // It only stores: the program makes each group ready a whole group
    // before its lines read it (see permlist.cpp).
    size_t (*tail_bytes)(const Lines &lines);
    void (*put_tail)(const Lines &lines, const Text *const *texts, unsigned char *tail);
};

// One version of the loop that writes all the lines of a group, for the
// processors that `supported` accepts. A version that this build does not
// carry has no write_group, and its `supported` says no. line_cost is what
// one line costs the version to store (lines_pieces.h): the program takes
// the cheapest version that the processor runs.
struct LineVersion {
    const char *name;
    bool (*supported)();
    const TailForm *form;
    void (*write_group)(Output &out, const Lines &lines, const Group &g);
    unsigned (*line_cost)(const Lines &lines);
};

// Which builds carry a family of versions (versions.def): x86 is 64- and
// 32-bit x86, i386 32-bit x86 alone, arm64 64-bit ARM, any every build.
#if defined(__x86_64__) || defined(__i386__)
#define LINES_FAMILY_x86 1
#else
#define LINES_FAMILY_x86 0
#endif
#if defined(__i386__)
#define LINES_FAMILY_i386 1
#else
#define LINES_FAMILY_i386 0
#endif
#if defined(__aarch64__)
#define LINES_FAMILY_arm64 1
#else
#define LINES_FAMILY_arm64 0
#endif
#define LINES_FAMILY_any 1

// The `supported` of a version that this build does not carry.
inline bool not_in_this_build()
{
    return false;
}

// Every version of the list, whether this build carries it or not, and the
// name it is listed under, which PERMLIST_SIMD takes: AVX2_LINES_NAME for
// AVX2_LINES.
#define LINE_VERSION(name, object, family)                                                                   \
    extern const LineVersion object;                                                                         \
    constexpr char object##_NAME[] = #name;
#include "versions.def"
#undef LINE_VERSION
