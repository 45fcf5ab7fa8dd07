// permlist: writes every order of the packets 0 .. N-1 at one node.
//
// The output is a header line with the node count (always 1), the packet
// count N and the number of orders (N factorial, exact at every size), then
// one line per order in ascending lexicographic order:
//
//     1 3 6 // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)
//     0: 0 1 2
//     0: 0 2 1
//     ...
//
// Each order line is the node number, a colon and a space, then every packet
// followed by one space, then a newline.
//
// The output grows as N factorial, so the program is built around producing
// bytes cheaply. Consecutive orders share a long prefix: the orders come in
// groups that share all but their last TAIL positions, and within a group
// those positions run through the TAIL! arrangements of the same TAIL packets
// in lexicographic order. A line is therefore its group's head (the node and
// the prefix packets, rendered once per group), then the group's TAIL packet
// texts in one of TAIL! orders, then a newline.
//
// The group's TAIL texts are laid out once in a small source vector, and the
// texts of each line's tail are one byte shuffle of it. The shuffle depends
// only on the arrangement and on how wide each text is, so the shuffles come
// from a table made at the start. A line is then copied from the group's
// rendered head in 32-byte pieces, and its last bytes are the head's last
// bytes OR'ed with the shuffled texts, stored so that they end exactly at
// the line's end. The lines go into a large output buffer, which is written
// with plain write(2) calls.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// On x86, built with GCC for glibc, the program carries a loop of its own
// for processors with AVX2, taken when the processor says it has it; and it
// carries the portable loops in two versions, for processors with byte
// shuffles (SSSE3) and for those without, of which the C library picks one
// when the program starts. Elsewhere, or with another compiler, there are
// the portable loops alone, in the compiler's generic vectors: on 64-bit ARM
// they become its own vector moves and byte shuffles.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__) &&                \
    defined(__gnu_linux__)
#define X86_VERSIONS 1
#include <immintrin.h>
#define VECTOR_CLONES __attribute__((target_clones("ssse3", "default")))
#else
#define X86_VERSIONS 0
#define VECTOR_CLONES
#endif

int NUM_PACKETS = 5; // the packet count N, set from -n
int SINGLE_NODE = 0; // the node number at the start of every order line

// The largest packet count accepted. One order line is then about 48 KB.
static constexpr int MAX_PACKETS = 10000;

// How many trailing positions a group varies, and how many lines that is.
static constexpr int TAIL = 5;
static constexpr int TAIL_ORDERS = 120;

// Output is handed to write(2) once about this much has been collected.
static constexpr size_t BLOCK = 256 * 1024;

// Room past the end of every line, head and buffer, so that fixed-size
// vector loads and stores may run over the end of what they move.
static constexpr size_t SLACK = 128;

static const char *progname = "permlist";

[[noreturn, gnu::format(printf, 1, 2)]] static void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "%s: ", progname);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}

static void *xmalloc(size_t size)
{
    void *p = malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        fail("%s", strerror(ENOMEM));
    return p;
}

// ---- Output ---------------------------------------------------------------

// The output buffer. Lines are put at `pos` while they fit below `limit`;
// past `limit` lies room for the stores that run over a line's end.
struct Output {
    char *buf;
    char *pos;
    char *limit;
};

// Writes out everything collected, however the descriptor takes it: a write
// may be cut short (a pipe whose reader was stopped and continued) or be
// interrupted before anything was written.
static void flush_out(Output &out)
{
    const char *p = out.buf;
    size_t left = static_cast<size_t>(out.pos - out.buf);
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write error: %s", strerror(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    out.pos = out.buf;
}

static void put_bytes(Output &out, const char *s, size_t n)
{
    memcpy(out.pos, s, n);
    out.pos += n;
}

// How many of the `left` lines of line_len bytes that a group still has go
// into the buffer now; when not one would fit, the buffer is written out
// first. It always has room for one line.
static int room_for(Output &out, size_t line_len, int left)
{
    for (;;) {
        size_t room = static_cast<size_t>(out.limit - out.pos);
        if (room >= static_cast<size_t>(left) * line_len)
            return left;
        if (room >= line_len)
            return static_cast<int>(room / line_len);
        flush_out(out);
    }
}

// ---- Numbers --------------------------------------------------------------

// Reads a packet count the way atoi does (leading white space, a sign,
// digits up to the first other character, none giving 0), but refuses what
// atoi cannot represent and what is past the largest count.
static int packet_count(const char *value)
{
    const char *p = value;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > -static_cast<long long>(INT_MIN))
            break; // out of any range already; more digits would overflow
    }
    long long n = negative ? -magnitude : magnitude;
    if (n < INT_MIN || n > MAX_PACKETS)
        fail("packet count out of range: %s", value);
    return static_cast<int>(n);
}

// How many nine-digit limbs N factorial may need: each factor up to 10000
// adds at most five digits, so never more than one limb.
static size_t factorial_limbs(int n)
{
    return (n > 0 ? static_cast<size_t>(n) : 0) + 2;
}

// Appends N factorial in decimal, exactly, computed in `limbs` of nine
// digits each, least significant first.
static void put_factorial(Output &out, int n, uint32_t *limbs)
{
    size_t used = 1;
    limbs[0] = 1;
    for (int i = 2; i <= n; i++) {
        uint64_t carry = 0;
        for (size_t j = 0; j < used; j++) {
            uint64_t v = static_cast<uint64_t>(limbs[j]) * static_cast<uint64_t>(i) + carry;
            limbs[j] = static_cast<uint32_t>(v % 1000000000u);
            carry = v / 1000000000u;
        }
        while (carry > 0) {
            limbs[used++] = static_cast<uint32_t>(carry % 1000000000u);
            carry /= 1000000000u;
        }
    }
    out.pos += sprintf(out.pos, "%u", static_cast<unsigned>(limbs[used - 1]));
    for (size_t j = used - 1; j-- > 0;)
        out.pos += sprintf(out.pos, "%09u", static_cast<unsigned>(limbs[j]));
}

// ---- Line layout ----------------------------------------------------------

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

// A packet number as text with its trailing space, zero-padded to eight
// bytes so that it can be copied with one fixed-size move. The longest,
// "9999 ", has five bytes.
struct Text {
    char bytes[8];
    size_t len;
};
static constexpr size_t TEXT_MIN = 2;

// A group's tail texts stand in fixed slots of the source vector, followed
// by at least one zero byte. While every text has at most three bytes (fewer
// than 100 packets) they fit one 16-byte vector, and a line's tail texts are
// one shuffle of it into the 16 bytes that end the line; otherwise the
// source has 32 bytes, and the portable loop makes the 32 bytes that end the
// line in two shuffles of 16 bytes, each from all 32 of the source. (The
// AVX2 loop shuffles each half of the source on its own; see there.)
struct SourceShape {
    size_t slot; // bytes from one text's slot to the next
    size_t zero; // a byte of the source that is always zero
    int vectors; // 16-byte halves of the source and of a shuffle
};
static constexpr SourceShape NARROW = {3, 15, 1}, WIDE = {5, 31, 2};

// How a run's lines are written: by the AVX2 loop or the portable one, and
// with how many 32-byte pieces of the head before a line's last bytes: a few
// held in registers, or MANY, copied from the head one after another. The
// portable loop holds up to two; the AVX2 one up to HELD_MAX (it has 16
// registers, and needs a few of them for the line's end), enough for every
// line below 100 packets.
static constexpr int MANY = -1;
static constexpr size_t HELD_MAX = 9;
struct Writer {
    bool avx2;
    int pieces;
};

// How the lines of this run are made: what is the same for every group.
struct Layout {
    int n;           // packets
    int k;           // positions a group varies: TAIL, or n when fewer
    int orders;      // arrangements of those positions: lines in a group
    size_t line_len; // every line holds every packet once, so one length
    char node[16];   // the node number, a colon and a space
    size_t node_len;
    Text *texts; // per packet
    SourceShape shape;
    Writer writer;
    // arrangement[j][t]: which of the group's tail packets (ascending)
    // stands at position t of arrangement j, in lexicographic order.
    unsigned char arrangement[TAIL_ORDERS][TAIL];
    // The shuffles: for each pattern of text widths, the mask of every
    // arrangement in turn, mask_bytes each. pattern_of turns a width key
    // (two bits a text, its width less two) into the number of its pattern.
    unsigned char *masks;
    size_t mask_bytes;
    uint8_t pattern_of[1 << (2 * TAIL)];
};

// What changes from one group to the next: the rendered head and where each
// prefix packet starts in it, and the tail packets laid out for shuffling.
// The head holds the whole line but for its tail texts, whose place is zero.
// There are two of these, used in turn: one group's is made ready while the
// previous group's lines are being stored (see makePermutation).
struct Group {
    char *head;
    size_t *offset; // offset[i]: where prefix position i starts in head
    int stale;      // the first prefix position changed since head was rendered
    Bytes16 source[2];
    const unsigned char *masks; // the shuffles for this group's text widths
};

// Lists the arrangements of k positions in lexicographic order and returns
// how many there are. Arrangement j picks, at each position, the next digit
// of j in the factorial number system from the positions still free.
static int arrange_tail(Layout &lay)
{
    const int k = lay.k;
    int orders = 1;
    for (int i = 2; i <= k; i++)
        orders *= i;
    for (int j = 0; j < orders; j++) {
        unsigned char free_pos[TAIL];
        for (int t = 0; t < k; t++)
            free_pos[t] = static_cast<unsigned char>(t);
        int rest = j, weight = orders;
        for (int t = 0; t < k; t++) {
            weight /= k - t;
            int pick = rest / weight;
            rest %= weight;
            lay.arrangement[j][t] = free_pos[pick];
            for (int u = pick; u + 1 < k - t; u++)
                free_pos[u] = free_pos[u + 1];
        }
    }
    return orders;
}

// Writes the mask of arrangement j for tail texts of the given widths: the
// texts in that order, ending just before the line's newline, which is the
// mask's last byte; elsewhere the source's zero byte, so that the head's
// bytes OR'ed with the shuffle stay as they are. An AVX2 mask covers the
// line's last 32 bytes, or all of a shorter line, and has 0x80 where the
// texts are not, which the shuffle makes zero; with a 32-byte source it is
// two masks, one for each 16-byte half of the source.
static void write_mask(const Layout &lay, int j, const size_t *widths, unsigned char *m)
{
    const SourceShape &sh = lay.shape;
    const bool avx2 = lay.writer.avx2;
    size_t end = avx2 ? std::min<size_t>(lay.line_len, 32) - 1 : lay.mask_bytes - 1;
    memset(m, avx2 ? 0x80 : static_cast<int>(sh.zero), lay.mask_bytes);
    size_t at = end;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    for (int t = 0; t < TAIL; t++) {
        int which = lay.arrangement[j][t];
        for (size_t b = 0; b < widths[which]; b++, at++) {
            size_t from = sh.slot * static_cast<size_t>(which) + b;
            if (avx2 && from >= 16)
                m[32 + at] = static_cast<unsigned char>(from - 16);
            else
                m[at] = static_cast<unsigned char>(from);
        }
    }
}

// The tail packets always stand in ascending order, so their widths never
// decrease from one to the next: only such width patterns occur, with
// widths up to that of the largest packet. Counts them, and when `masks` is
// given, numbers them in pattern_of and writes the masks of every
// arrangement for each.
static size_t build_masks(Layout &lay, size_t widest, unsigned char *masks)
{
    size_t patterns = 0;
    for (unsigned key = 0; key < (1u << (2 * TAIL)); key++) {
        size_t widths[TAIL];
        bool ascending = true;
        for (int t = 0; t < TAIL; t++) {
            widths[t] = TEXT_MIN + ((key >> (2 * t)) & 3);
            ascending = ascending && widths[t] <= widest && (t == 0 || widths[t - 1] <= widths[t]);
        }
        if (!ascending)
            continue;
        if (masks != nullptr) {
            lay.pattern_of[key] = static_cast<uint8_t>(patterns);
            for (int j = 0; j < lay.orders; j++)
                write_mask(lay, j, widths,
                           masks + (patterns * static_cast<size_t>(lay.orders) + static_cast<size_t>(j)) *
                                       lay.mask_bytes);
        }
        patterns++;
    }
    return patterns;
}

// Renders the text of count packets from arr at dst; returns the end. The
// eight-byte copies run past each text only onto bytes that are written next
// or lie beyond the end.
static char *render(const Layout &lay, char *dst, const int *arr, int count)
{
    for (int i = 0; i < count; i++) {
        memcpy(dst, lay.texts[arr[i]].bytes, 8);
        dst += lay.texts[arr[i]].len;
    }
    return dst;
}

// Appends the body of one order line: each packet and a space, a newline.
static void print_array(Output &out, const Layout &lay, const int *arr, int count)
{
    out.pos = render(lay, out.pos, arr, count);
    *out.pos++ = '\n';
}

// ---- Groups ---------------------------------------------------------------

// From six packets on, the groups come in runs of six that share all but
// their last TAIL + 1 positions: a run's prefix, then the six remaining
// packets, which in lexicographic order means each of the six in turn at the
// last head position, ascending, with the other five as the group's tail
// packets. Within a run a group therefore differs from the one before only
// in one head text and in its tail's texts, and only a step to the next run
// changes the order itself.
struct Six {
    const Text *text[TAIL + 1]; // the six, ascending
    unsigned key;               // their width key, as for a tail of six
};

// The six packets that follow the run's prefix in order.
static Six six_of(const Layout &lay, const int *order)
{
    Six six;
    six.key = 0;
    const int *rest = order + (lay.n - TAIL - 1);
    for (int t = 0; t <= TAIL; t++) {
        six.text[t] = &lay.texts[rest[t]];
        six.key |= static_cast<unsigned>(six.text[t]->len - TEXT_MIN) << (2 * t);
    }
    return six;
}

// Renders the run's prefix into g's head where it changed, from g.stale.
static void render_prefix(const Layout &lay, Group &g, const int *order, int prefix)
{
    size_t at = g.offset[g.stale];
    char *head = g.head + at;
    for (int t = g.stale; t < prefix; t++) {
        const Text &text = lay.texts[order[t]];
        memcpy(head, text.bytes, 8);
        head += text.len;
        at += text.len;
        g.offset[t + 1] = at;
    }
    g.stale = prefix;
}

// Makes g ready for group c of the run: the run's prefix where it changed,
// six packet c after it, the place of the tail texts cleared and the
// newline at the end; and the other five as the tail, in their slots of the
// source, with the shuffles for their widths. It only stores: nothing it
// writes is read back until the group's lines are made, a whole group later.
[[gnu::always_inline]] static inline void prepare_group(const Layout &lay, Group &g, const int *order, const Six &six,
                                                        int c)
{
    const int prefix = lay.n - TAIL - 1;
    render_prefix(lay, g, order, prefix);
    char *head = g.head + g.offset[prefix];
    memcpy(head, six.text[c]->bytes, 8);
    head += six.text[c]->len;
    // The tail texts take at most 25 bytes.
    memset(head, 0, 32);
    g.head[lay.line_len - 1] = '\n';

    char *source = reinterpret_cast<char *>(g.source);
    for (int t = 0; t < TAIL; t++)
        memcpy(source + lay.shape.slot * static_cast<size_t>(t), six.text[t < c ? t : t + 1]->bytes, 8);
    unsigned below = (1u << (2 * c)) - 1;
    unsigned key = (six.key & below) | ((six.key >> 2) & ~below);
    g.masks = lay.masks + lay.pattern_of[key] * static_cast<size_t>(lay.orders) * lay.mask_bytes;
}

// Steps order to the first order of the next run: the next order of its
// prefix, with the six after it ascending. Returns the first position that
// changed, or -1 when the run was the last completion of the partial order
// in order[0 .. depth-1].
static int next_run(const Layout &lay, int *order, int depth)
{
    const int n = lay.n, prefix = n - TAIL - 1;
    // The next permutation of the whole order once the six stand in their
    // last (descending) order.
    std::reverse(order + prefix, order + n);
    int i = prefix - 1;
    while (i >= depth && order[i] > order[i + 1])
        i--;
    if (i < depth)
        return -1;
    int j = n - 1;
    while (order[j] < order[i])
        j--;
    std::swap(order[i], order[j]);
    std::reverse(order + i + 1, order + n);
    return i;
}

// ---- Lines ----------------------------------------------------------------

// Byte i of a shuffle is byte mask[i] of the source: a 16-byte one, or a
// 32-byte one in two halves. GCC makes it the processor's own shuffle where
// there is one; other compilers get the same in plain byte moves. (The
// vectors go by reference: 32-bit x86 without SSE passes them by value in a
// way of its own, which GCC warns of.)
[[gnu::always_inline]] static inline void shuffle(Bytes16 &r, const Bytes16 &source, const Bytes16 &mask)
{
#if defined(__GNUC__) && !defined(__clang__)
    r = __builtin_shuffle(source, mask);
#else
    for (int i = 0; i < 16; i++)
        r[i] = source[mask[i] & 15];
#endif
}

[[gnu::always_inline]] static inline void shuffle(Bytes16 &r, const Bytes16 &low, const Bytes16 &high,
                                                  const Bytes16 &mask)
{
#if defined(__GNUC__) && !defined(__clang__)
    r = __builtin_shuffle(low, high, mask);
#else
    for (int i = 0; i < 16; i++)
        r[i] = mask[i] & 16 ? high[mask[i] & 15] : low[mask[i] & 15];
#endif
}

// Writes all the lines of one group: each line's head bytes in 32-byte
// pieces, PIECES of them (see Writer), then its last END bytes, the head's
// last bytes OR'ed with the shuffled tail texts, which end exactly at the
// line's end and cover whatever the pieces left there. Lines written with
// stores that stop at their end, rather than run on into the next line,
// come out markedly faster.
template <int VECTORS, int PIECES, int END>
[[gnu::always_inline]] static inline void write_pieces(Output &out, const Layout &lay, const Group &g)
{
    // Everything the loop reads is held in locals: the stores through p
    // could otherwise be taken to change it.
    const size_t line_len = lay.line_len, pieces_end = line_len - END;
    const char *const head = g.head;
    const unsigned char *m = g.masks;
    const Bytes16 s0 = g.source[0], s1 = g.source[1];
    Bytes32 h0, h1;
    memcpy(&h0, head, 32);
    memcpy(&h1, head + 32, 32);
    Bytes16 end0, end1; // the head's last END bytes, in 16-byte halves
    memcpy(&end0, head + line_len - END, 16);
    memcpy(&end1, head + line_len - 16, 16);

    for (int j = 0; j < lay.orders;) {
        int fit = room_for(out, line_len, lay.orders - j);
        char *p = out.pos;
        for (int stop = j + fit; j < stop; j++, m += 16 * VECTORS, p += line_len) {
            if (PIECES >= 1)
                memcpy(p, &h0, 32);
            if (PIECES >= 2)
                memcpy(p + 32, &h1, 32);
            if (PIECES == MANY) {
                // Two pieces a step: one a step leaves the stores waiting
                // on the loop's own bookkeeping.
                size_t at = 0;
                for (; at + 64 <= pieces_end; at += 64) {
                    Bytes32 a, b;
                    memcpy(&a, head + at, 32);
                    memcpy(&b, head + at + 32, 32);
                    memcpy(p + at, &a, 32);
                    memcpy(p + at + 32, &b, 32);
                }
                for (; at < pieces_end; at += 32) {
                    Bytes32 a;
                    memcpy(&a, head + at, 32);
                    memcpy(p + at, &a, 32);
                }
            }
            char *line_end = p + line_len;
            Bytes16 m0, m1, t0 = end0, t1;
            memcpy(&m0, m, 16);
            if (VECTORS == 1) {
                shuffle(t1, s0, m0);
            } else {
                memcpy(&m1, m + 16, 16);
                shuffle(t0, s0, s1, m0);
                shuffle(t1, s0, s1, m1);
                t0 |= end0;
            }
            t1 |= end1;
            if (END == 16) {
                memcpy(line_end - 16, &t1, 16);
            } else {
                // One move of 32 bytes where the processor has them.
                Bytes32 both = __builtin_shufflevector(t0, t1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                       29, 30, 31);
                memcpy(line_end - 32, &both, 32);
            }
        }
        out.pos = p;
    }
}

// The portable writers, in each version that the processor may pick. A
// line of up to 32 bytes ends in 16 bytes after one piece.
VECTOR_CLONES static void write_group_pieces(Output &out, const Layout &lay, const Group &g)
{
    if (lay.shape.vectors == 2)
        write_pieces<2, MANY, 32>(out, lay, g);
    else if (lay.line_len <= 32)
        write_pieces<1, 1, 16>(out, lay, g);
    else if (lay.writer.pieces == 1)
        write_pieces<1, 1, 32>(out, lay, g);
    else if (lay.writer.pieces == 2)
        write_pieces<1, 2, 32>(out, lay, g);
    else
        write_pieces<1, MANY, 32>(out, lay, g);
}

#if X86_VERSIONS
// The AVX2 version of the same: the pieces, then the line's last 32 bytes
// (all of a shorter line) made in one 256-bit register, the head's bytes
// OR'ed with shuffles of the source. Each half of the register shuffles only
// within itself, so a 16-byte source is copied into both halves, and a
// 32-byte one is two sources, each copied into both halves and shuffled on
// its own. The masks put the tail texts in their place among the last
// bytes, and have the top bit set elsewhere, which makes those bytes zero.
[[gnu::target("avx2")]] static inline void store32(char *p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

[[gnu::target("avx2")]] static inline __m256i load32(const void *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

template <bool WIDE, int PIECES>
[[gnu::target("avx2")]] static void write_lines_avx2(Output &out, const Layout &lay, const Group &g)
{
    const size_t line_len = lay.line_len, last = line_len > 32 ? line_len - 32 : 0;
    const char *const head = g.head;
    constexpr int HELD = PIECES > 0 ? PIECES : 1;
    __m256i held[HELD];
    for (int i = 0; i < HELD; i++)
        held[i] = load32(head + 32 * i);
    const __m256i last_bytes = load32(head + last);
    const __m256i source0 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(g.source)));
    const __m256i source1 =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(g.source) + 1));
    const __m256i *m = reinterpret_cast<const __m256i *>(g.masks);
    for (int j = 0; j < lay.orders;) {
        int fit = room_for(out, line_len, lay.orders - j);
        char *p = out.pos;
#pragma GCC unroll 4
        for (int stop = j + fit; j < stop; j++, m += WIDE ? 2 : 1, p += line_len) {
            if (PIECES == MANY) {
                size_t at = 0;
                for (; at + 64 <= last; at += 64) {
                    __m256i a = load32(head + at), b = load32(head + at + 32);
                    store32(p + at, a);
                    store32(p + at + 32, b);
                }
                for (; at < last; at += 32)
                    store32(p + at, load32(head + at));
            }
            for (int i = 0; i < PIECES; i++)
                store32(p + 32 * i, held[i]);
            __m256i end = _mm256_or_si256(last_bytes, _mm256_shuffle_epi8(source0, load32(m)));
            if (WIDE)
                end = _mm256_or_si256(end, _mm256_shuffle_epi8(source1, load32(m + 1)));
            store32(p + last, end);
        }
        out.pos = p;
    }
}

// The AVX2 writers for lines of narrow texts, by how many pieces they hold.
typedef void (*GroupWriter)(Output &, const Layout &, const Group &);
template <size_t... PIECES> static constexpr std::array<GroupWriter, sizeof...(PIECES)> avx2_writers(std::index_sequence<PIECES...>)
{
    return {write_lines_avx2<false, static_cast<int>(PIECES)>...};
}
#endif

static void write_group(Output &out, const Layout &lay, const Group &g)
{
#if X86_VERSIONS
    if (lay.writer.avx2) {
        static constexpr auto narrow = avx2_writers(std::make_index_sequence<HELD_MAX + 1>());
        if (lay.shape.vectors == 2)
            write_lines_avx2<true, MANY>(out, lay, g);
        else if (lay.writer.pieces == MANY)
            write_lines_avx2<false, MANY>(out, lay, g);
        else
            narrow[static_cast<size_t>(lay.writer.pieces)](out, lay, g);
        return;
    }
#endif
    write_group_pieces(out, lay, g);
}

// Picks how the lines of this run are written, and so the masks' size.
static void choose_writer(Layout &lay)
{
    const bool wide = lay.shape.vectors == 2;
#if X86_VERSIONS
    lay.writer.avx2 = __builtin_cpu_supports("avx2");
#endif
    // The head bytes before a line's last 32, in 32-byte pieces; a portable
    // line of up to 32 bytes has one piece and then its last 16.
    size_t before = lay.line_len > 32 ? lay.line_len - 32 : 0;
    size_t pieces = (before + 31) / 32;
    if (!lay.writer.avx2 && lay.line_len <= 32)
        pieces = 1;
    lay.writer.pieces = wide || pieces > (lay.writer.avx2 ? HELD_MAX : 2) ? MANY : static_cast<int>(pieces);
    lay.mask_bytes = (lay.writer.avx2 ? 32 : 16) * static_cast<size_t>(lay.shape.vectors);
}

// ---- Enumeration ----------------------------------------------------------

// Writes every completion of the partial order in order[0 .. depth-1], whose
// remaining positions hold the other packets in ascending order. main starts
// it at depth 0; below six packets, which make a single group, that is the
// only depth, and from six on it may be up to n - 6.
//
// The two groups are used in turn, so that a group is made ready a whole
// group's worth of stores before its lines read it. Read back at once, the
// head and the source, written in pieces of a few bytes, would have to wait
// for every store still queued (the previous group's lines, most of them
// bound for memory beyond the first-level cache) before the processor could
// load them whole.
static void makePermutation(Output &out, const Layout &lay, Group *groups, int *order, int depth)
{
    if (lay.n <= TAIL) {
        // A single group of at most 120 short lines, each written as it is.
        int arranged[TAIL];
        for (int j = 0; j < lay.orders; j++) {
            for (int t = 0; t < lay.k; t++)
                arranged[t] = order[lay.arrangement[j][t]];
            put_bytes(out, lay.node, lay.node_len);
            print_array(out, lay, arranged, lay.k);
        }
        return;
    }
    int cur = 0;
    Six six = six_of(lay, order);
    prepare_group(lay, groups[0], order, six, 0);
    for (;;) {
#pragma GCC unroll 6
        for (int c = 1; c <= TAIL; c++) {
            prepare_group(lay, groups[1 - cur], order, six, c);
            write_group(out, lay, groups[cur]);
            cur = 1 - cur;
        }
        int changed = next_run(lay, order, depth);
        if (changed >= 0) {
            for (int b = 0; b < 2; b++)
                groups[b].stale = std::min(groups[b].stale, changed);
            six = six_of(lay, order);
            prepare_group(lay, groups[1 - cur], order, six, 0);
        }
        write_group(out, lay, groups[cur]);
        if (changed < 0)
            return;
        cur = 1 - cur;
    }
}

// ---- Command line ---------------------------------------------------------

// POSIX getopt stops at the first argument that is not an option. glibc's
// permutes the arguments instead unless the option string starts with '+';
// other C libraries follow POSIX already and take the plain string.
#ifdef __GLIBC__
static const char OPTSTRING[] = "+n:";
#else
static const char OPTSTRING[] = "n:";
#endif

static void processArgs(int argc, char **argv)
{
    const char *value = nullptr;
    int c;
    while ((c = getopt(argc, argv, OPTSTRING)) != -1) {
        if (c != 'n')
            exit(1); // getopt has written its own diagnostic
        value = optarg;
    }
    if (value != nullptr)
        NUM_PACKETS = packet_count(value);
}

// Makes a pipe on standard output larger, so that fewer and larger transfers
// carry the data. Linux has F_SETPIPE_SZ; elsewhere the pipe keeps the size
// it has. Nothing depends on it succeeding.
static void widen_pipe()
{
#ifdef F_SETPIPE_SZ
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1024 * 1024);
#endif
}

int main(int argc, char **argv)
{
    if (argc > 0 && argv[0] != nullptr)
        progname = argv[0];
    processArgs(argc, argv);
    const int n = NUM_PACKETS;
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;

    // Everything is allocated before the first byte is written, so that a
    // lack of memory is reported on an empty output.
    Layout lay = {};
    lay.n = n;
    lay.k = std::min(n > 0 ? n : 0, TAIL);
    lay.orders = arrange_tail(lay);
    lay.node_len = static_cast<size_t>(snprintf(lay.node, sizeof lay.node, "%d: ", SINGLE_NODE));
    lay.line_len = lay.node_len + 1;
    int *order = static_cast<int *>(xmalloc(sizeof(int) * count));
    lay.texts = static_cast<Text *>(xmalloc(sizeof(Text) * count));
    size_t widest = TEXT_MIN;
    for (size_t i = 0; i < count; i++) {
        order[i] = static_cast<int>(i);
        Text &t = lay.texts[i];
        memset(t.bytes, 0, sizeof t.bytes);
        t.len = static_cast<size_t>(snprintf(t.bytes, sizeof t.bytes, "%u ", static_cast<unsigned>(i)));
        lay.line_len += t.len;
        widest = t.len;
    }

    // From six packets on, the groups are written from shuffles.
    Group groups[2] = {};
    if (n > TAIL) {
        lay.shape = widest <= 3 ? NARROW : WIDE;
        choose_writer(lay);
        size_t patterns = build_masks(lay, widest, nullptr);
        lay.masks =
            static_cast<unsigned char *>(xmalloc(patterns * static_cast<size_t>(lay.orders) * lay.mask_bytes));
        build_masks(lay, widest, lay.masks);
        // Each head holds a whole line and is read in 32-byte pieces that
        // may run past its end.
        size_t head_size = lay.line_len + 64 + SLACK;
        for (Group &g : groups) {
            g.head = static_cast<char *>(xmalloc(head_size));
            memset(g.head, 0, head_size);
            memcpy(g.head, lay.node, lay.node_len);
            g.offset = static_cast<size_t *>(xmalloc(sizeof(size_t) * count));
            g.offset[0] = lay.node_len;
        }
    }

    // Room for a block or one line, whichever is longer, and the header.
    size_t limbs = factorial_limbs(n);
    size_t body = std::max(BLOCK, lay.line_len);
    size_t capacity = body + limbs * 9 + 256 + SLACK;
    Output out;
    out.buf = static_cast<char *>(xmalloc(capacity));
    out.pos = out.buf;
    out.limit = out.buf + capacity - SLACK;
    uint32_t *digits = static_cast<uint32_t *>(xmalloc(sizeof(uint32_t) * limbs));

    out.pos += sprintf(out.pos, "%d %d ", 1, n);
    put_factorial(out, n, digits);
    static const char comment[] = " // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n";
    put_bytes(out, comment, sizeof comment - 1);
    free(digits);

    widen_pipe();
    makePermutation(out, lay, groups, order, 0);
    flush_out(out);
    free(order);
    free(lay.texts);
    free(lay.masks);
    for (Group &g : groups) {
        free(g.head);
        free(g.offset);
    }
    free(out.buf);
    return 0;
}
