// What the generator's enumeration (permlist.cpp) and the versions of its
// line loop share: the layout of a run's lines, one group of them, and the
// entry points of a version. Every version writes the same bytes.
//
// Their words, with one line at -n 8 and its parts in a 16-byte version
// (_ is a space, $ the newline, . a zero byte, - a byte that the end or the
// piece spans):
//
//     line   0:_0_1_2_3_5_7_6_4_$
//     head   0:_0_1_2_..........$
//     end        ----------------
//     piece  ----------------
//
// - run: one execution of the program.
// - line: one order; the node "0:_", each packet's text, the newline.
// - order: the packets in the sequence that a line gives them.
// - node: the node number, a colon and a space, which start every line.
// - text: a packet's number and its space (Text).
// - group: the TAIL_ORDERS lines that share all but their last TAIL texts
//   (its tail texts, here 3_ 4_ 5_ 6_ 7_), one for each arrangement of them.
// - arrangement: which tail text, counted in ascending order, stands at
//   each of the last TAIL positions; this line's is 0 2 4 3 1.
// - head: the group's line with zeros where the tail texts go.
// - prefix: an order's packets before its last TAIL + 1, which the groups
//   of a batch share (permlist.cpp).
// - batch, the six: TAIL + 1 groups that differ only in their head's last
//   text, and those six texts (permlist.cpp).
// - version: a line loop with its own instructions and kind of end
//   (versions.def); the program picks one when it starts.
// - family: the builds that carry a version (families.h).
// - W: the bytes of a version's vector (Ops::V), of each of its moves.
// - end: the line's last End::bytes (lines_loop.h), the head's bytes OR'ed
//   with the tail texts moved into place.
// - piece: W bytes of the head before the end, one store. The last runs on
//   into the end, and End::put overwrites it: the loop stores the end last.
// - kind of end: how a version puts the tail texts in place: the shuffled
//   ends (lines_shuffle.h) or the staged ends (lines_staged.h).
// - tail: the tail texts in the form that the kind of end reads: a source
//   or a staging area.
// - halves: the 16-byte halves of the end that the tail texts may take
//   (Lines), the same for a whole run: its widest text decides.
// - pattern: the widths of a group's tail texts; its width key holds each
//   width less TEXT_MIN in two bits, the first text's lowest (permlist.cpp).
// - table: for each pattern an entry for each arrangement, which End::put
//   reads to put the texts in place.
// The shuffled ends' words:
// - source: their tail, two parts of 16 bytes that hold the texts a stride
//   apart; a part is what one shuffle reads.
// - stride: the bytes from one text's place in the source to the next:
//   ONE_HALF_TEXT_MAX with one half, TEXT_MAX with two.
// - mask: their entry: for each part, the source byte that each byte of
//   the line's last bytes takes, or none (0x80, which gives a zero).
// - lane: a 16-byte half of an AVX2 register, within which it shuffles.
// The staged ends' words:
// - staging area: their tail: a first window of zeros, then slots.
// - window: the end, 16 bytes a half, which the loads of one text cover.
// - slot: a window and eight bytes more (24 or 40) of the staging area,
//   which holds one text or, with one half, a pair.
// - place: where in the staging area a load starts so that its texts land
//   where the line wants them; their entry holds a line's places.
// The output's words:
// - block: the most that one write(2) takes, but for a longer line or
//   header (BLOCK, PIPE_BLOCK).
// - limit: where the block ends in the output buffer (Output::limit); lines
//   are put while they fit below it.
#pragma once

#include "families.h"
#include "output.h"
#include "versions.def"

#include <cstddef>

constexpr int TAIL = 5;
constexpr int TAIL_ORDERS = 1 * 2 * 3 * 4 * 5;
static_assert(TAIL == 5, "TAIL_ORDERS is TAIL factorial");

// Padded with zeros to eight bytes, so that it is copied with one
// fixed-size move. The longest, "9999 ", has TEXT_MAX bytes.
struct Text {
    char bytes[8];
    size_t len;
};
constexpr size_t TEXT_MAX = 5;

// Room past the end of every line, head and buffer, so that a loop's vector
// loads and stores may run over the end of what they move.
constexpr size_t SLACK = 128;

// What the loops read of a run: the length of its lines (every line holds
// every packet once), and its halves: one while every text has at most
// ONE_HALF_TEXT_MAX bytes (packets below 100), else two.
struct Lines {
    size_t line_len;
    int halves;
};
constexpr size_t ONE_HALF_TEXT_MAX = 3;

// The shortest line with two halves is that of -n 101, the first count with
// a four-byte text: a node of at least "0: ", ten texts of two bytes,
// ninety of three, "100 " and the newline.
constexpr size_t TWO_HALVES_LINE_MIN = 3 + 10 * 2 + 90 * 3 + 4 + 1;

// The longest line with one half is that of -n 100: a node of at most
// "-2147483648: ", ten texts of two bytes, ninety of three and the newline.
constexpr size_t ONE_HALF_LINE_MAX = 13 + 10 * 2 + 90 * 3 + 1;

// The enumeration writes head and tail between the groups' loops, which
// only read them.
struct Group {
    char *head;
    unsigned char *tail;
    const unsigned char *table; // the entries for the tail texts' pattern
};

typedef void (*GroupLoop)(Output &out, const Lines &lines, const Group &g);

// One version of the line loop, for the processors that `supported`
// accepts. A version that this build does not carry has no loop_for.
struct LineVersion {
    const char *name;
    bool (*supported)();
    // The bytes of a tail, and how the TAIL texts (ascending) go in.
    size_t (*tail_bytes)(const Lines &lines);
    void (*put_tail)(const Lines &lines, const Text *const *texts, unsigned char *tail);
    // The bytes of a table entry, and the entry of one arrangement:
    // arrangement[t] is which tail text stands at tail position t, widths[i]
    // the width of text i.
    size_t (*entry_bytes)(const Lines &lines);
    void (*put_entry)(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
                      unsigned char *entry);
    GroupLoop (*loop_for)(const Lines &lines);
};

// Every version of the list, whether this build carries it or not: the
// name it is listed under, which PERMLIST_SIMD takes, the width of its
// moves, and whether the processor runs it, as its family asks for its
// feature: AVX2_LINES_NAME, AVX2_LINES_WIDTH and AVX2_LINES_supported for
// AVX2_LINES.
#define LINES_DECLARE(name, object, family, feature, width)                                                  \
    extern const LineVersion object;                                                                         \
    constexpr char object##_NAME[] = #name;                                                                  \
    constexpr size_t object##_WIDTH = width;                                                                 \
    inline bool object##_supported()                                                                         \
    {                                                                                                        \
        return LINES_HAS_##family(feature);                                                                  \
    }
LINE_VERSIONS(LINES_DECLARE)
#undef LINES_DECLARE

// Whether the build carries the version of the file being compiled, for
// its #if: the file names its object first, as lines_avx2.cpp does with
// "#define LINES_THIS_AVX2_LINES 1"; the others' LINES_THIS_ names are not
// defined, and #if takes them as 0.
#define LINES_CARRIED_ROW(name, object, family, feature, width)                                              \
    || (LINES_THIS_##object && LINES_FAMILY_##family)
#define LINES_CARRIED (0 LINE_VERSIONS(LINES_CARRIED_ROW))

// The LineVersion `object`, which its file makes of its kind of end's
// functions (namespace shuffle or staged) and of the loop on its Ops; in a
// build that does not carry it, with neither.
#if LINES_CARRIED
#define LINES_VERSION(object, kind, Ops)                                                                     \
    static_assert(sizeof(Ops::V) == object##_WIDTH, "the width that versions.def gives");                    \
    const LineVersion object = {object##_NAME,     object##_supported, kind::tail_bytes,   kind::put_tail,   \
                                kind::entry_bytes, kind::put_entry,    Loop<Ops>::loop_for}
#else
#define LINES_VERSION(object, kind, Ops)                                                                     \
    const LineVersion object = {object##_NAME, object##_supported, nullptr, nullptr, nullptr, nullptr,       \
                                nullptr}
#endif
