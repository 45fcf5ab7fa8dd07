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
// This file reads the command line, works out the layout of the lines and
// enumerates the groups. The loop that writes a group's lines comes in
// versions for several kinds of processor (lines.h), of which one is picked
// when the program starts; they write the same bytes. The lines go into a
// large output buffer, which is written with plain write(2) calls.

#include "lines.h"

#include <algorithm>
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

int NUM_PACKETS = 5; // the packet count N, set from -n
int SINGLE_NODE = 0; // the node number at the start of every order line

// The largest packet count accepted. One order line is then about 48 KB.
static constexpr int MAX_PACKETS = 10000;

// Output is handed to write(2) once about this much has been collected.
static constexpr size_t BLOCK = 256 * 1024;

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

// Writes out everything collected, however the descriptor takes it: a write
// may be cut short (a pipe whose reader was stopped and continued) or be
// interrupted before anything was written.
void flush_out(Output &out)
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

int room_for(Output &out, size_t line_len, int left)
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
    if (n > MAX_PACKETS)
        fail("packet count out of range: %s (the largest is %d)", value, MAX_PACKETS);
    if (n < INT_MIN)
        fail("packet count out of range: %s (the smallest is %d)", value, INT_MIN);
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
// texts in that order, ending just before the line's newline, among the
// line's last lay.end bytes; 0x80 elsewhere, which the shuffles make zero,
// so that the head's bytes OR'ed with the shuffle stay as they are. Source
// bytes from the second half go in the second mask.
static void write_mask(const Layout &lay, int j, const size_t *widths, unsigned char *m)
{
    memset(m, 0x80, lay.mask_bytes);
    size_t at = lay.end - 1;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    for (int t = 0; t < TAIL; t++) {
        int which = lay.arrangement[j][t];
        for (size_t b = 0; b < widths[which]; b++, at++) {
            size_t from = lay.slot * static_cast<size_t>(which) + b;
            m[32 * (from / 16) + at] = static_cast<unsigned char>(from % 16);
        }
    }
}

// Writes the places of arrangement j instead, for the version that does not
// shuffle (see Layout): where in the staging area a load of the line's last
// bytes puts its texts where the mask would put them, two by two and then
// the last one while the texts fit one half, and one by one otherwise.
static void write_places(const Layout &lay, int j, const size_t *widths, unsigned char *m)
{
    const size_t window = 16 * static_cast<size_t>(lay.halves), stage = stage_slot(lay.halves);
    const unsigned char *a = lay.arrangement[j];
    size_t at = window - 1;
    for (int t = 0; t < TAIL; t++)
        at -= widths[t];
    memset(m, 0, lay.mask_bytes);
    if (lay.halves == 2) {
        for (int t = 0; t < TAIL; t++) {
            m[t] = static_cast<unsigned char>(stage * a[t] + window - at);
            at += widths[a[t]];
        }
        return;
    }
    const size_t slots[3] = {TAIL + TAIL * static_cast<size_t>(a[0]) + a[1],
                             TAIL + TAIL * static_cast<size_t>(a[2]) + a[3], a[4]};
    const size_t lengths[3] = {widths[a[0]] + widths[a[1]], widths[a[2]] + widths[a[3]], widths[a[4]]};
    uint16_t places[3];
    for (int i = 0; i < 3; i++) {
        places[i] = static_cast<uint16_t>(stage * slots[i] + window - at);
        at += lengths[i];
    }
    memcpy(m, places, sizeof places);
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
                (lay.shuffles ? write_mask : write_places)(
                    lay, j, widths,
                    masks + (patterns * static_cast<size_t>(lay.orders) + static_cast<size_t>(j)) * lay.mask_bytes);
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
// newline at the end; and the other five as the tail, one by one and in
// their slots of the source, with the shuffles for their widths. It only
// stores: nothing it writes is read back until the group's lines are made,
// a whole group later.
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

    const Text *tail[TAIL];
    for (int t = 0; t < TAIL; t++) {
        tail[t] = six.text[t < c ? t : t + 1];
        memcpy(g.source + lay.slot * static_cast<size_t>(t), tail[t]->bytes, 8);
    }
    if (!lay.shuffles) {
        // Each text alone, and while they fit one half, each ordered two
        // side by side.
        const size_t stage = stage_slot(lay.halves), window = 16 * static_cast<size_t>(lay.halves);
        unsigned char *slot = g.staging + window;
        for (int t = 0; t < TAIL; t++, slot += stage)
            memcpy(slot, tail[t]->bytes, 8);
        for (int t = 0; t < TAIL && lay.halves == 1; t++)
            for (int u = 0; u < TAIL; u++, slot += stage)
                if (t != u) {
                    memcpy(slot, tail[t]->bytes, 8);
                    memcpy(slot + tail[t]->len, tail[u]->bytes, 8);
                }
    }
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

// ---- Enumeration ----------------------------------------------------------

// Writes every completion of the partial order in order[0 .. depth-1], whose
// remaining positions hold the other packets in ascending order. main starts
// it at depth 0; below six packets, which make a single group, that is the
// only depth, and from six on it may be up to n - 6.
//
// The two groups are used in turn, so that a group is made ready a whole
// group's worth of stores before its lines read it. Read back at once, the
// head, the source and the staging area, written in pieces of a few bytes,
// would have to wait for every store still queued (the previous group's
// lines, most of them bound for memory beyond the first-level cache) before
// the processor could load them whole.
static void makePermutation(Output &out, const Layout &lay, const LineVersion &lines, Group *groups, int *order,
                            int depth)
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
            lines.write_group(out, lay, groups[cur]);
            cur = 1 - cur;
        }
        int changed = next_run(lay, order, depth);
        if (changed >= 0) {
            for (int b = 0; b < 2; b++)
                groups[b].stale = std::min(groups[b].stale, changed);
            six = six_of(lay, order);
            prepare_group(lay, groups[1 - cur], order, six, 0);
        }
        lines.write_group(out, lay, groups[cur]);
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

// The versions of the line loop this build carries, best first.
static const LineVersion *const VERSIONS[] = {
#if LINES_X86
    &AVX2_LINES, &SSSE3_LINES,
#endif
#if LINES_NEON
    &NEON_LINES,
#endif
#if LINES_SSE2_PLAIN
    &SSE2_PLAIN_LINES,
#endif
    &PLAIN_LINES};

// Every name PERMLIST_SIMD may give, whether this build carries it or not.
static const char *const VERSION_NAMES[] = {"avx2", "ssse3", "neon", "none"};

// Picks the version of the line loop: the best one that the processor
// runs, or the one that the environment variable PERMLIST_SIMD names (unset
// or empty: the best). A name this processor or this build cannot run, or
// any other value, ends the program before it writes anything.
static const LineVersion &choose_lines()
{
    const char *forced = getenv("PERMLIST_SIMD");
    bool forcing = forced != nullptr && *forced != '\0';
    for (const LineVersion *v : VERSIONS)
        if (forcing ? strcmp(v->name, forced) == 0 && v->supported() : v->supported())
            return *v;
    if (!forcing)
        return PLAIN_LINES;
    for (const char *name : VERSION_NAMES)
        if (strcmp(name, forced) == 0)
            fail("PERMLIST_SIMD=%s: not supported by this processor", forced);
    fail("PERMLIST_SIMD=%s: unknown version", forced);
}

// Makes a pipe on standard output larger, so that fewer and larger transfers
// carry the data. Linux has F_SETPIPE_SZ; elsewhere the pipe keeps the size
// it has. Nothing depends on it succeeding.
static void widen_pipe()
{
#if defined(__linux__) && defined(F_SETPIPE_SZ)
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
    const LineVersion &lines = choose_lines();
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

    // From six packets on, the lines are written in groups.
    Group groups[2] = {};
    if (n > TAIL) {
        // Texts of up to three bytes stand three apart in one half of the
        // source, longer ones five apart across both.
        lay.slot = widest <= 3 ? 3 : 5;
        lay.halves = widest <= 3 ? 1 : 2;
        lay.end = std::min<size_t>(lay.line_len, 32);
        lay.shuffles = lines.shuffles;
        lay.mask_bytes = lines.shuffles ? 32 * static_cast<size_t>(lay.halves) : 8;
        size_t patterns = build_masks(lay, widest, nullptr);
        lay.masks = static_cast<unsigned char *>(
            xmalloc(patterns * static_cast<size_t>(lay.orders) * lay.mask_bytes));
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
    makePermutation(out, lay, lines, groups, order, 0);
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
