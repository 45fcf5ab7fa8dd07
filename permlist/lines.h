// What the generator's line writers share: the output buffer, the layout of
// one run's lines, the group of lines being written, and the interface
// behind which each version of the line loop stands.
//
// The orders come in groups of 120 lines that share all but their last five
// positions (see permlist.cpp). A group's lines are all alike but for those
// five packet texts: each line is the group's rendered head, whose place for
// the five texts is zero, with the texts put in by one byte shuffle of the
// group's five texts or, without a shuffle, by five overlapping stores. The
// versions differ only in how they move those bytes; every one of them
// writes the same lines.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Output ---------------------------------------------------------------

// The output buffer. Lines are put at `pos` while they fit below `limit`;
// past `limit` lies room for the stores that run over a line's end.
struct Output {
    char *buf;
    char *pos;
    char *limit;
};

// Writes out everything collected, or ends the process with a report.
void flush_out(Output &out);

// How many of the `left` lines of line_len bytes that a group still has go
// into the buffer now; when not one would fit, the buffer is written out
// first. It always has room for one line.
int room_for(Output &out, size_t line_len, int left);

// ---- Layout ---------------------------------------------------------------

// How many trailing positions a group varies, and how many lines that is.
constexpr int TAIL = 5;
constexpr int TAIL_ORDERS = 120;

// A packet number as text with its trailing space, padded to eight bytes so
// that it can be copied with one fixed-size move. The longest, "9999 ", has
// five bytes. What follows the text in its eight bytes is never shown.
struct Text {
    char bytes[8];
    size_t len;
};
constexpr size_t TEXT_MIN = 2;

// Room past the end of every line, head and buffer, so that fixed-size
// vector loads and stores may run over the end of what they move.
constexpr size_t SLACK = 128;

// The staging area of the version that does not shuffle is made of slots:
// text t stands alone in slot t, and while the texts fit one half, texts a
// and b (a before b, not the same) stand side by side in slot
// TAIL + TAIL * a + b; each 16 * halves bytes into its slot. A slot is long
// enough that a load of the line's last bytes around what it holds reaches
// nothing of the slots beside it.
constexpr int STAGE_SLOTS = TAIL + TAIL * TAIL;
inline constexpr size_t stage_slot(int halves)
{
    return 16 * static_cast<size_t>(halves) + 8;
}

// How the lines of one run are made: what is the same for every group.
//
// The shuffle masks put the tail texts in their place among a line's last
// `end` bytes: its last 32, or all of a shorter line. While every text has
// at most three bytes (fewer than 100 packets) the five texts stand in one
// 16-byte half of the group's source, and a mask is 32 bytes; otherwise in
// two halves, and a mask is two of 32 bytes, one for each half. A mask byte
// is the index of a source byte within its half, or 0x80 where that half
// gives nothing; the shuffles of every version make such a byte zero.
//
// A version that does not shuffle has in their place, for each line, eight
// bytes that say where in the group's staging area a load of the line's
// last bytes (16, or 32 for two halves) finds tail texts where the line
// wants them and zeros elsewhere. While the texts fit one half, that is
// three 16-bit places: of the line's first two tail texts, of its next two,
// and of its last one. Otherwise it is five 8-bit places, one for each text:
// such lines have some 300 bytes or more, and there the loads of pairs came
// out slower than those of single texts.
struct Layout {
    int n;           // packets
    int k;           // positions a group varies: TAIL, or n when fewer
    int orders;      // arrangements of those positions: lines in a group
    size_t line_len; // every line holds every packet once, so one length
    char node[16];   // the node number, a colon and a space
    size_t node_len;
    Text *texts;     // per packet
    size_t slot;     // bytes from one text's place in the source to the next
    int halves;      // 16-byte halves of the source that the texts take
    size_t end;      // the line's last bytes that the masks cover
    bool shuffles;   // whether the lines are made with masks or with places
    // arrangement[j][t]: which of the group's tail packets (ascending)
    // stands at position t of arrangement j, in lexicographic order.
    unsigned char arrangement[TAIL_ORDERS][TAIL];
    // For each pattern of text widths, the masks (or places) of every
    // arrangement in turn, mask_bytes each.
    // pattern_of turns a width key (two bits a text, its width less two)
    // into the number of its pattern.
    unsigned char *masks;
    size_t mask_bytes;
    uint8_t pattern_of[1 << (2 * TAIL)];
};

// One group: its rendered head, the line but for its tail texts, whose
// place is zero; where each prefix packet starts in it; and its five tail
// texts, ascending, laid out for shuffling and for loading one by one.
struct Group {
    char *head;
    size_t *offset; // offset[i]: where prefix position i starts in head
    int stale;      // the first prefix position changed since head was rendered
    alignas(16) unsigned char source[32];
    unsigned char staging[stage_slot(2) * STAGE_SLOTS + 32];
    const unsigned char *masks; // the masks or places for this group's text widths
};

// ---- Versions ---------------------------------------------------------------

// One version of the loop that writes all the lines of a group, for the
// processors that `supported` accepts. `shuffles` says whether it takes
// the masks or the places. The program picks one when it starts.
struct LineVersion {
    const char *name;
    bool (*supported)();
    bool shuffles;
    void (*write_group)(Output &out, const Layout &lay, const Group &g);
};

// The versions this build carries, by processor family: AVX2 and SSSE3 on
// x86, 64- and 32-bit; NEON on 64-bit ARM, where every processor has it;
// and everywhere the plain one, which needs no vector unit, built for SSE2
// too on 32-bit x86.
#if defined(__x86_64__) || defined(__i386__)
#define LINES_X86 1
extern const LineVersion AVX2_LINES, SSSE3_LINES;
#else
#define LINES_X86 0
#endif
#if defined(__aarch64__)
#define LINES_NEON 1
extern const LineVersion NEON_LINES;
#else
#define LINES_NEON 0
#endif
#if defined(__i386__) && !defined(__SSE2__)
#define LINES_SSE2_PLAIN 1
extern const LineVersion SSE2_PLAIN_LINES;
#else
#define LINES_SSE2_PLAIN 0
#endif
extern const LineVersion PLAIN_LINES;
