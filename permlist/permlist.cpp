// permlist: writes every order of the packets 0 .. N-1 at one node.
//
// The output is a header line with the node count (always 1), the packet
// count N and the number of orders (N factorial, exact at every size), then
// one line per order in ascending lexicographic order. Each packet's number
// is followed by a space, so a line ends with a space before its newline
// (shown here as _):
//
//     1 3 6 // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)
//     0: 0 1 2_
//     0: 0 2 1_
//     ...
//
// The output grows as N factorial, so the program is built around making
// bytes cheaply. Consecutive orders share a long prefix, so the lines come
// in groups that differ only in their last TAIL texts (lines.h).
//
// One line is made by these steps, in this file's order: processArgs reads
// N; lay_out gives the packets their texts and the lines their shape
// (Lines); choose_lines picks the version of the line loop that the
// processor runs (versions.def, lines_*.cpp), whose loop_for gives the loop
// for that shape (lines_loop.h); set_up_tables has the version write its
// tables; set_up_groups makes two groups, and prepare_group renders a
// group's head and has the version put its tail; set_up_output makes the
// output buffer for the block that set_up_sink (sink.cpp) gives, and
// makePermutation hands each group to the loop, which puts its lines into
// the buffer while room_for (output.h) finds room; flush_out (sink.cpp)
// writes the buffer out a block at a time.

#include "lines.h"
#include "sink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unistd.h>

int NUM_PACKETS = 5; // the packet count N, set from -n
int SINGLE_NODE = 0; // the node number at the start of every order line

// The largest packet count accepted. One order line is then about 48 KB.
static constexpr int MAX_PACKETS = 10000;

// Everything is allocated before the first byte is written, so that a lack
// of memory is reported on an empty output. Declared, as malloc is, to
// return memory that nothing else points to, so that the compiler makes the
// enumeration's loop as it does with malloc's.
[[gnu::malloc]] static void *xmalloc(size_t size, size_t align = alignof(std::max_align_t))
{
    void *p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0)
        fail("%s", strerror(ENOMEM));
    return p;
}

// ---- Options --------------------------------------------------------------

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
    if (n > MAX_PACKETS)
        fail("packet count out of range: %s (the largest is %d)", value, MAX_PACKETS);
    if (n < INT_MIN)
        fail("packet count out of range: %s (the smallest is %d)", value, INT_MIN);
    return static_cast<int>(n);
}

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

// ---- Layout ---------------------------------------------------------------

// The narrowest text of a packet, "0 ", and the widest, that of the largest
// packet; a group's tail texts take at most TAIL_BYTES_MAX bytes. A pattern
// of the tail texts' widths is a key of two bits a text, its width less
// TEXT_MIN.
static constexpr size_t TEXT_MIN = 2;
static constexpr size_t TAIL_BYTES_MAX = TAIL * TEXT_MAX;
static constexpr size_t digits(int v)
{
    return v < 10 ? 1 : 1 + digits(v / 10);
}
static_assert(digits(MAX_PACKETS - 1) + 1 == TEXT_MAX,
              "the largest packet's text, and its space, is TEXT_MAX bytes");
static_assert(TEXT_MAX - TEXT_MIN < 4, "a text's width less TEXT_MIN fits two bits");

// The shortest and the longest node, "%d: " of 0 and of INT_MIN.
static constexpr size_t NODE_MIN = sizeof "0: " - 1;
static constexpr size_t NODE_MAX = sizeof "-2147483648: " - 1;

// How the lines of one run are made: what the line loops read (lines), and
// what only the enumeration uses.
struct Layout {
    int n;
    int k;
    int orders;
    Lines lines;
    char node[NODE_MAX + 1]; // the node number, a colon and a space
    size_t node_len;
    Text *texts;   // per packet
    size_t widest; // the widest text's bytes: the last packet's, or TEXT_MIN
    // arrangement[j][t]: which of the group's tail packets (ascending)
    // stands at position t of arrangement j, in lexicographic order.
    unsigned char arrangement[TAIL_ORDERS][TAIL];
    // For each pattern of text widths, the chosen version's table entries
    // of every arrangement in turn, table_bytes a pattern. pattern_of turns
    // a width key into the number of its pattern.
    unsigned char *tables;
    size_t table_bytes;
    uint8_t pattern_of[1 << (2 * TAIL)];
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

// Lays out the lines of n packets: the arrangements of the tail, the
// packets' texts and the shape of the lines. Returns the order array,
// holding 0 .. n-1.
static int *lay_out(Layout &lay, int n)
{
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    lay.n = n;
    lay.k = std::min(n > 0 ? n : 0, TAIL);
    lay.orders = arrange_tail(lay);
    lay.node_len = static_cast<size_t>(snprintf(lay.node, sizeof lay.node, "%d: ", SINGLE_NODE));
    lay.lines.line_len = lay.node_len + 1;
    int *order = static_cast<int *>(xmalloc(sizeof(int) * count));
    lay.texts = static_cast<Text *>(xmalloc(sizeof(Text) * count));
    lay.widest = TEXT_MIN;
    for (size_t i = 0; i < count; i++) {
        order[i] = static_cast<int>(i);
        Text &t = lay.texts[i];
        memset(t.bytes, 0, sizeof t.bytes);
        t.len = static_cast<size_t>(snprintf(t.bytes, sizeof t.bytes, "%u ", static_cast<unsigned>(i)));
        lay.lines.line_len += t.len;
        lay.widest = t.len;
    }
    lay.lines.halves = lay.widest <= ONE_HALF_TEXT_MAX ? 1 : 2;
    return order;
}

// Puts a packet's text at dst and returns its end. All eight bytes go, in
// one fixed-size move: those past the text land where the next text or the
// tail's place is written next, or past the line, in its SLACK.
[[gnu::always_inline]] static inline char *put_text(char *dst, const Text &text)
{
    memcpy(dst, text.bytes, sizeof text.bytes);
    return dst + text.len;
}

// ---- The version of the line loop -----------------------------------------

// Every version of the line loop (versions.def), best first; those that
// this build does not carry have no loop_for.
static const LineVersion *const VERSIONS[] = {
#define ROW(name, object, family, feature, width) &object,
    LINE_VERSIONS(ROW)
#undef ROW
};

// The list's last version must be one that every build carries and every
// processor runs: the automatic choice takes it when it takes no other.
struct Needs {
    std::string_view family, feature;
};
static constexpr Needs NEEDS[] = {
#define ROW(name, object, family, feature, width) {#family, #feature},
    LINE_VERSIONS(ROW)
#undef ROW
};
static_assert(NEEDS[std::size(NEEDS) - 1].family == "any" && NEEDS[std::size(NEEDS) - 1].feature.empty(),
              "the list ends with a version that every build carries and every processor runs");

// The first version of the list that the build carries and the processor
// runs: at the latest the list's last.
static const LineVersion &first_that_runs()
{
    for (size_t i = 0; i + 1 < std::size(VERSIONS); i++)
        if (VERSIONS[i]->loop_for != nullptr && VERSIONS[i]->supported())
            return *VERSIONS[i];
    return *VERSIONS[std::size(VERSIONS) - 1];
}

// Picks the version of the line loop: the first that runs, or the one that
// PERMLIST_SIMD names, if it can; else the program ends before any output,
// saying why.
static const LineVersion &choose_lines()
{
    const char *forced = getenv("PERMLIST_SIMD");
    if (forced == nullptr || *forced == '\0')
        return first_that_runs();
    bool known = false, carried = false;
    for (const LineVersion *v : VERSIONS) {
        if (strcmp(v->name, forced) != 0)
            continue;
        known = true;
        if (v->loop_for == nullptr)
            continue;
        carried = true;
        if (v->supported())
            return *v;
    }
    if (carried)
        fail("PERMLIST_SIMD=%s: not supported by this processor", forced);
    if (known)
        fail("PERMLIST_SIMD=%s: not in this build", forced);
    fail("PERMLIST_SIMD=%s: unknown version", forced);
}

// ---- Tables ---------------------------------------------------------------

// The tail packets always stand in ascending order, so their widths never
// decrease from one to the next: only such width patterns occur, with
// widths up to that of the largest packet. Counts them, and when `tables`
// is given, numbers them in pattern_of and writes the version's entries of
// every arrangement for each.
static size_t build_tables(Layout &lay, const LineVersion &version, unsigned char *tables)
{
    const size_t entry = version.entry_bytes(lay.lines);
    size_t patterns = 0;
    for (unsigned key = 0; key < (1u << (2 * TAIL)); key++) {
        size_t widths[TAIL];
        bool ascending = true;
        for (int t = 0; t < TAIL; t++) {
            widths[t] = TEXT_MIN + ((key >> (2 * t)) & 3);
            ascending = ascending && widths[t] <= lay.widest && (t == 0 || widths[t - 1] <= widths[t]);
        }
        if (!ascending)
            continue;
        if (tables != nullptr) {
            lay.pattern_of[key] = static_cast<uint8_t>(patterns);
            for (int j = 0; j < TAIL_ORDERS; j++)
                version.put_entry(lay.lines, lay.arrangement[j], widths,
                                  tables + patterns * lay.table_bytes + static_cast<size_t>(j) * entry);
        }
        patterns++;
    }
    return patterns;
}

// Builds the chosen version's tables, for the groups of six packets on.
static void set_up_tables(Layout &lay, const LineVersion &version)
{
    lay.table_bytes = version.entry_bytes(lay.lines) * TAIL_ORDERS;
    size_t patterns = build_tables(lay, version, nullptr);
    lay.tables = static_cast<unsigned char *>(xmalloc(patterns * lay.table_bytes));
    build_tables(lay, version, lay.tables);
}

// ---- Groups ---------------------------------------------------------------
//
// From six packets on, the groups come in batches of TAIL + 1 that share
// all but their last TAIL + 1 positions: a batch's prefix, then the six
// remaining packets, which in lexicographic order means each of the six in
// turn at the last head position, ascending, with the other five as the
// group's tail packets. Within a batch a group therefore differs from the
// one before only in one head text and in its tail's texts, and only a
// step to the next batch changes the order itself.
//
// The helpers of the enumeration's loop are always inlined into it, so that
// its code does not hang on the compiler's budget for inlining into main.

struct Six {
    const Text *text[TAIL + 1]; // the six, ascending
    unsigned key;               // their width key, as for a tail of six
};
static_assert(TAIL + 1 == 6, "a batch is six groups, one for each of its six packets at the head's end");

// One group as the enumeration keeps it: what the line loop reads, where
// each prefix packet starts in the head, and the first prefix position
// changed since the head was rendered.
struct GroupState {
    Group view;
    size_t *offset; // offset[i]: where prefix position i starts in the head
    int stale;
};

// Sets up the two groups of the enumeration, from six packets on: each head
// holds a whole line and the room past it that the loops' loads may reach;
// each tail is the version's, zero but for what put_tail writes.
static void set_up_groups(const Layout &lay, const LineVersion &version, GroupState *groups)
{
    const size_t count = static_cast<size_t>(lay.n);
    const size_t head_size = lay.lines.line_len + SLACK, tail_size = version.tail_bytes(lay.lines);
    for (int b = 0; b < 2; b++) {
        GroupState &g = groups[b];
        g.view.head = static_cast<char *>(xmalloc(head_size));
        memset(g.view.head, 0, head_size);
        memcpy(g.view.head, lay.node, lay.node_len);
        // On a cache line, so that the shuffled ends' 16-byte loads of
        // their source fall within one.
        g.view.tail = static_cast<unsigned char *>(xmalloc(tail_size, CACHE_LINE));
        memset(g.view.tail, 0, tail_size);
        g.view.table = nullptr;
        g.offset = static_cast<size_t *>(xmalloc(sizeof(size_t) * count));
        g.offset[0] = lay.node_len;
        g.stale = 0;
    }
}

// The six packets that follow the batch's prefix in order.
[[gnu::always_inline]] static inline Six six_of(const Layout &lay, const int *order)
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

[[gnu::always_inline]] static inline void render_prefix(const Layout &lay, GroupState &g, const int *order,
                                                        int prefix)
{
    size_t at = g.offset[g.stale];
    char *head = g.view.head + at;
    for (int t = g.stale; t < prefix; t++) {
        const Text &text = lay.texts[order[t]];
        head = put_text(head, text);
        at += text.len;
        g.offset[t + 1] = at;
    }
    g.stale = prefix;
}

// Makes g ready for group c of the batch: the batch's prefix where it
// changed, six packet c after it, the place of the tail texts cleared and
// the newline at the end; the other five as the tail, as the version puts
// them, and the table for their widths. It only stores: nothing it writes
// is read back until the group's lines are made, a whole group later.
[[gnu::always_inline]] static inline void prepare_group(const Layout &lay, const LineVersion &version,
                                                        GroupState &g, const int *order, const Six &six,
                                                        int c)
{
    const int prefix = lay.n - TAIL - 1;
    render_prefix(lay, g, order, prefix);
    char *head = put_text(g.view.head + g.offset[prefix], *six.text[c]);
    memset(head, 0, TAIL_BYTES_MAX);
    g.view.head[lay.lines.line_len - 1] = '\n';

    const Text *tail[TAIL];
    for (int t = 0; t < TAIL; t++)
        tail[t] = six.text[t < c ? t : t + 1];
    version.put_tail(lay.lines, tail, g.view.tail);
    // The five's width key, the table's index: the six's key without packet
    // c's two bits, those above them moved down into their place.
    unsigned below = (1u << (2 * c)) - 1;
    unsigned key = (six.key & below) | ((six.key >> 2) & ~below);
    g.view.table = lay.tables + lay.pattern_of[key] * lay.table_bytes;
}

// Steps order to the first order of the next batch: the next order of its
// prefix, with the six after it ascending. Returns the first position that
// changed, or -1 after the last batch; no position below depth changes.
static int next_batch(const Layout &lay, int *order, int depth)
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

// ---- The write ------------------------------------------------------------

// The header's text besides its numbers.
static const char COMMENT[] = " // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n";

// The header's longest first part, "%d %d " of 1 and any int.
static constexpr size_t HEADER_START_MAX = sizeof "1 -2147483648 ";

static constexpr int LIMB_DIGITS = 9;
static constexpr uint32_t LIMB_BASE = 1000000000u;

// How many limbs N factorial may need: it starts in one, and each factor,
// of at most five digits, adds at most one more.
static size_t factorial_limbs(int n)
{
    return (n > 0 ? static_cast<size_t>(n) : 0) + 2;
}

// The bytes of all the order lines, or `block` when they are more than
// that: N factorial lines (one when N is 0 or less) of line_len bytes each.
static constexpr size_t lines_bytes_up_to(int n, size_t line_len, size_t block)
{
    size_t bytes = line_len;
    for (int i = 2; i <= n && bytes <= block; i++)
        bytes *= static_cast<size_t>(i);
    return std::min(bytes, block);
}

// The part of the buffer below `limit`: a block or one line, whichever is
// longer, but no more than all the lines.
static constexpr size_t body_bytes(int n, size_t line_len, size_t block)
{
    return std::max(lines_bytes_up_to(n, line_len, block), line_len);
}

// Five packets or fewer make a single group, which goes into the buffer
// without room_for: all its lines, at the longest node, fit below `limit`.
static_assert(TAIL_ORDERS * (NODE_MAX + TAIL * TEXT_MIN + 1) <= std::min(PIPE_BLOCK, BLOCK),
              "the lines of five packets or fewer fit below limit");

// Whether the header ends below `limit` at every count of six packets or
// more, whose loops take room with room_for, which then need not check that
// `pos` is not past `limit`. N factorial has at most as many digits as its
// factors 2 .. N together, fewer than a line's texts hold; a longer node
// only lengthens the line.
static constexpr bool header_below_limit(size_t block)
{
    size_t line_len = NODE_MIN + 1, factor_digits = 0;
    for (int n = 1; n <= MAX_PACKETS; n++) {
        line_len += digits(n - 1) + 1;
        factor_digits += n >= 2 ? digits(n) : 0;
        size_t header = sizeof "1 " - 1 + digits(n) + 1 + factor_digits + sizeof COMMENT - 1;
        if (n > TAIL && header > body_bytes(n, line_len, block))
            return false;
    }
    return true;
}
static_assert(header_below_limit(PIPE_BLOCK) && header_below_limit(BLOCK),
              "from six packets on, the header ends below limit");

// Sets up the output buffer: room for a block or one line, whichever is
// longer, but no more than all the lines, so that a short run touches no
// page it never fills; and room for the header. The loops put lines only up
// to the block (`limit`), so that no write is larger than a block but for a
// longer line or header, which goes out alone. At five packets or fewer the
// header and all the lines go out in one write. The buffer starts on a
// cache line, so that the lines fall on the cache's lines the same way in
// every run: glibc's malloc gives a large block 16 bytes past a page, and
// the loops' 32-byte stores then cross a cache line more often.
static Output set_up_output(const Layout &lay, size_t block)
{
    size_t header = HEADER_START_MAX + factorial_limbs(lay.n) * LIMB_DIGITS + sizeof COMMENT;
    size_t body = body_bytes(lay.n, lay.lines.line_len, block);
    size_t capacity = body + header + SLACK;
    Output out;
    out.buf = static_cast<char *>(xmalloc(capacity, CACHE_LINE));
    out.pos = out.buf;
    out.limit = out.buf + body;
    return out;
}

static void put_bytes(Output &out, const char *s, size_t n)
{
    memcpy(out.pos, s, n);
    out.pos += n;
}

// Appends N factorial in decimal, exactly, computed in `limbs`, least
// significant first.
static void put_factorial(Output &out, int n, uint32_t *limbs)
{
    size_t used = 1;
    limbs[0] = 1;
    for (int i = 2; i <= n; i++) {
        uint64_t carry = 0;
        for (size_t j = 0; j < used; j++) {
            uint64_t v = static_cast<uint64_t>(limbs[j]) * static_cast<uint64_t>(i) + carry;
            limbs[j] = static_cast<uint32_t>(v % LIMB_BASE);
            carry = v / LIMB_BASE;
        }
        while (carry > 0) {
            limbs[used++] = static_cast<uint32_t>(carry % LIMB_BASE);
            carry /= LIMB_BASE;
        }
    }
    out.pos += sprintf(out.pos, "%u", static_cast<unsigned>(limbs[used - 1]));
    for (size_t j = used - 1; j-- > 0;)
        out.pos += sprintf(out.pos, "%0*u", LIMB_DIGITS, static_cast<unsigned>(limbs[j]));
}

static void put_header(Output &out, int n)
{
    uint32_t *limbs = static_cast<uint32_t *>(xmalloc(sizeof(uint32_t) * factorial_limbs(n)));
    out.pos += sprintf(out.pos, "%d %d ", 1, n);
    put_factorial(out, n, limbs);
    put_bytes(out, COMMENT, sizeof COMMENT - 1);
    free(limbs);
}

static void print_array(Output &out, const Layout &lay, const int *arr, int count)
{
    for (int i = 0; i < count; i++)
        out.pos = put_text(out.pos, lay.texts[arr[i]]);
    *out.pos++ = '\n';
}

// Writes every order; from six packets on, a group at a time with
// write_group. depth, the positions already placed, is always 0: one call
// steps through every order (next_batch).
//
// Two groups alternate: one is made ready while the other is written, so no
// head is read back behind queued stores.
static void makePermutation(Output &out, const Layout &lay, const LineVersion &version, GroupLoop write_group,
                            GroupState *groups, int *order, int depth)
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
    prepare_group(lay, version, groups[0], order, six, 0);
    for (;;) {
        // All five steps, one for each of the six but the first.
#pragma GCC unroll 5
        for (int c = 1; c <= TAIL; c++) {
            prepare_group(lay, version, groups[1 - cur], order, six, c);
            write_group(out, lay.lines, groups[cur].view);
            cur = 1 - cur;
        }
        int changed = next_batch(lay, order, depth);
        if (changed >= 0) {
            for (int b = 0; b < 2; b++)
                groups[b].stale = std::min(groups[b].stale, changed);
            six = six_of(lay, order);
            prepare_group(lay, version, groups[1 - cur], order, six, 0);
        }
        write_group(out, lay.lines, groups[cur].view);
        if (changed < 0)
            return;
        cur = 1 - cur;
    }
}

int main(int argc, char **argv)
{
    if (argc > 0 && argv[0] != nullptr)
        progname = argv[0];
    processArgs(argc, argv);
    const int n = NUM_PACKETS;

    Layout lay = {};
    int *order = lay_out(lay, n);
    const LineVersion &version = choose_lines();
    const GroupLoop write_group = n > TAIL ? version.loop_for(lay.lines) : nullptr;
    GroupState groups[2] = {};
    if (n > TAIL) {
        set_up_tables(lay, version);
        set_up_groups(lay, version, groups);
    }
    Output out = set_up_output(lay, set_up_sink());
    put_header(out, n);

    makePermutation(out, lay, version, write_group, groups, order, 0);
    flush_out(out);
    free(order);
    free(lay.texts);
    free(lay.tables);
    for (GroupState &g : groups) {
        free(g.view.head);
        free(g.view.tail);
        free(g.offset);
    }
    free(out.buf);
    return 0;
}
