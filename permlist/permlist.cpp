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
// bytes cheaply. Consecutive orders share a long prefix: only the last few
// positions change from one line to the next. The orders therefore come in
// groups that share all but their last TAIL packets. A group's lines are each
// the same prefix bytes followed by one of the TAIL! arrangements of the
// remaining packets, and those arrangements depend only on which packets
// remain, so they are rendered once per such set and kept. A short line is
// then one vector OR and one store into a large output buffer, which is
// written with plain write(2) calls.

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

// How many trailing positions a group varies, and how many lines that is.
static constexpr int TAIL = 5;
static constexpr int TAIL_ORDERS = 120;

// Output is handed to write(2) once this much has been collected.
static constexpr size_t BLOCK = 256 * 1024;

// Room past the end of every copy, so that fixed-size copies may run over.
static constexpr size_t SLACK = 128;

// Tail tables for every set of remaining packets are kept when they fit here.
static constexpr size_t TAIL_CACHE_LIMIT = 4 * 1024 * 1024;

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

static char *out_buf;   // start of the output buffer
static char *out_pos;   // where the next byte goes
static char *out_limit; // past this, the buffer is written out

static void flush_out()
{
    const char *p = out_buf;
    size_t left = static_cast<size_t>(out_pos - out_buf);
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
    out_pos = out_buf;
}

static void put_bytes(const char *s, size_t n)
{
    memcpy(out_pos, s, n);
    out_pos += n;
}

static void put_str(const char *s)
{
    put_bytes(s, strlen(s));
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

// N factorial in decimal, exactly: limbs of nine digits, least significant
// first. The result is written into the output buffer.
static void put_factorial(int n, uint32_t *limbs)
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
    out_pos += sprintf(out_pos, "%u", limbs[used - 1]);
    for (size_t j = used - 1; j-- > 0;)
        out_pos += sprintf(out_pos, "%09u", limbs[j]);
}

// How many nine-digit limbs N factorial may need: each factor up to 10000
// adds at most five digits, so never more than one limb.
static size_t factorial_limbs(int n)
{
    return (n > 0 ? static_cast<size_t>(n) : 0) + 2;
}

// ---- Orders ---------------------------------------------------------------

// Every packet number as text with its trailing space, in a slot of eight
// bytes so that it can be copied with one fixed-size move.
struct Packet {
    char text[8];
    size_t len;
};
static Packet *packets;

// The arrangements of a group's varying positions, in lexicographic order.
static unsigned char tail_order[TAIL_ORDERS][TAIL];

// Lists the arrangements of k positions in lexicographic order into
// tail_order and returns how many there are. Arrangement j picks, at each
// position, the next digit of j in the factorial number system from the
// positions still free.
static int arrange_tail(int k)
{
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
            tail_order[j][t] = free_pos[pick];
            for (int u = pick; u + 1 < k - t; u++)
                free_pos[u] = free_pos[u + 1];
        }
    }
    return orders;
}

// Writes the text of count packets from arr at dst; returns the end.
static char *render(char *dst, const int *arr, int count)
{
    for (int i = 0; i < count; i++) {
        memcpy(dst, packets[arr[i]].text, 8);
        dst += packets[arr[i]].len;
    }
    return dst;
}

// Appends the body of one order line: each packet and a space, a newline.
static void print_array(const int *arr, int count)
{
    out_pos = render(out_pos, arr, count);
    *out_pos++ = '\n';
}

// Every order line has the same length, since it holds every packet once. A
// line of at most 64 bytes is short: it is built in a vector register as its
// head OR'ed with its tail, each kept in place in a zero-filled slot of
// `width` bytes, and stored with one move. The head's length depends only on
// which packets remain for the tail, so a tail table made for a set of
// packets already stands at the right offset whenever that set comes back.
// A long line is copied in two exact pieces, its tail table starting at 0.
static char node[16]; // the node number, a colon and a space
static size_t node_len;
static size_t line_len;
static size_t width;         // 32 or 64 for short lines, 0 for long ones
static size_t stride;        // bytes between two tails of a table
static char *head;           // node number and prefix packets
static size_t *offset;       // where each prefix packet starts in head
static char *tails;          // the table for a group, when tables aren't kept
static uint32_t *tail_index; // per set of remaining packets: table number, or 0
static char *tail_pool;      // the kept tables
static size_t tail_pool_used;

// Renders every arrangement of the remaining packets `rest` (ascending,
// `count` of them) into a table at `dst`, each tail `at` bytes into its slot.
static void render_tails(char *dst, const int *rest, int count, int orders, size_t at)
{
    memset(dst, 0, static_cast<size_t>(orders) * stride);
    for (int j = 0; j < orders; j++) {
        char *p = dst + static_cast<size_t>(j) * stride + at;
        for (int t = 0; t < count; t++) {
            // An eight-byte copy runs past the packet's text only with the
            // zeros that pad its slot, onto bytes that are zero or are
            // written next.
            const Packet &pk = packets[rest[tail_order[j][t]]];
            memcpy(p, pk.text, 8);
            p += pk.len;
        }
        *p = '\n';
    }
}

// Writes a group of short lines: each one vector move of head | tail. The
// store runs past the line's end; the next line's store covers that.
template <size_t W> static void emit_short(const char *table, int orders)
{
    typedef char vec __attribute__((vector_size(W)));
    vec h;
    memcpy(&h, head, W);
    char *p = out_pos;
#pragma GCC unroll 4
    for (int j = 0; j < orders; j++) {
        vec t;
        memcpy(&t, table + static_cast<size_t>(j) * W, W);
        t |= h;
        memcpy(p, &t, W);
        p += line_len;
    }
    out_pos = p;
}

// Writes a group of long lines, making room line by line.
static void emit_long(const char *table, size_t hlen, int orders)
{
    size_t tlen = line_len - hlen;
    for (int j = 0; j < orders; j++) {
        if (out_pos + line_len > out_limit)
            flush_out();
        memcpy(out_pos, head, hlen);
        memcpy(out_pos + hlen, table + static_cast<size_t>(j) * stride, tlen);
        out_pos += line_len;
    }
}

// The tail table for the set of packets in rest[0 .. count-1], whose lines
// have heads of hlen bytes.
static const char *tails_for(const int *rest, int count, int orders, size_t hlen)
{
    size_t at = width != 0 ? hlen : 0;
    if (tail_index == nullptr) {
        render_tails(tails, rest, count, orders, at);
        return tails;
    }
    uint32_t key = 0;
    for (int t = 0; t < count; t++)
        key |= 1u << rest[t];
    size_t table = stride * TAIL_ORDERS;
    if (tail_index[key] == 0) {
        render_tails(tail_pool + tail_pool_used, rest, count, orders, at);
        tail_pool_used += table;
        tail_index[key] = static_cast<uint32_t>(tail_pool_used / table);
    }
    return tail_pool + (tail_index[key] - 1) * table;
}

// Where the compiler can, it also builds this function for processors with
// 256-bit vector moves and picks the version at load time: a short line is
// then one store instead of two.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__gnu_linux__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// Writes every completion of the partial order in order[0 .. depth-1], whose
// remaining positions hold the other packets in ascending order.
VECTOR_CLONES static void makePermutation(int *order, int depth)
{
    const int n = NUM_PACKETS;
    if (n <= 0) {
        put_bytes(node, node_len);
        print_array(order, 0);
        return;
    }

    const int k = std::min(n - depth, TAIL); // positions each group varies
    const int fixed = n - k;                 // positions each group keeps
    const int orders = arrange_tail(k);

    // The head is kept rendered; offset[i] is where prefix packet i starts.
    memcpy(head, node, node_len);
    offset[0] = node_len;
    int changed = 0; // the first prefix position to render again
    for (;;) {
        for (int t = changed; t < fixed; t++)
            offset[t + 1] = offset[t] + packets[order[t]].len;
        render(head + offset[changed], order + changed, fixed - changed);
        // A short line's head must be zero past its end, where the tail is
        // OR'ed in; one fixed-size store clears what a longer head left.
        size_t hlen = offset[fixed];
        if (width != 0)
            memset(head + hlen, 0, 64);

        const char *table = tails_for(order + fixed, k, orders, hlen);
        if (width != 0 && out_pos + static_cast<size_t>(orders) * line_len > out_limit)
            flush_out();
        if (width == 32)
            emit_short<32>(table, orders);
        else if (width == 64)
            emit_short<64>(table, orders);
        else
            emit_long(table, hlen, orders);

        // Step to the next group: the next order of the prefix, with the
        // remaining packets ascending. Mostly only the last prefix packet
        // changes: it becomes the smallest remaining packet above it, and the
        // packet it gives back keeps the remaining ones ascending.
        int *rest = order + fixed;
        if (fixed > depth) {
            int m = 0;
            while (m < k && rest[m] < order[fixed - 1])
                m++;
            if (m < k) {
                std::swap(order[fixed - 1], rest[m]);
                changed = fixed - 1;
                continue;
            }
        }
        // Otherwise it is the next permutation of the whole order once the
        // tail stands in its last (descending) order.
        std::reverse(order + fixed, order + n);
        int i = fixed - 1;
        while (i >= depth && order[i] > order[i + 1])
            i--;
        if (i < depth)
            break;
        int j = n - 1;
        while (order[j] < order[i])
            j--;
        std::swap(order[i], order[j]);
        std::reverse(order + i + 1, order + n);
        changed = i;
    }
}

// ---- Command line ---------------------------------------------------------

// The leading '+' makes glibc's getopt stop at the first argument that is not
// an option, as POSIX asks, instead of permuting the arguments.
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
// carry the data. Nothing depends on it succeeding.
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
    int *order = static_cast<int *>(xmalloc(sizeof(int) * count));
    packets = static_cast<Packet *>(xmalloc(sizeof(Packet) * count));
    node_len = static_cast<size_t>(snprintf(node, sizeof node, "%d: ", SINGLE_NODE));
    line_len = node_len + 1;
    for (size_t i = 0; i < count; i++) {
        order[i] = static_cast<int>(i);
        memset(packets[i].text, 0, sizeof packets[i].text);
        packets[i].len = static_cast<size_t>(snprintf(packets[i].text, 8, "%zu ", i));
        line_len += packets[i].len;
    }
    const size_t k = std::min<size_t>(count, TAIL);
    size_t tail_max = 1;
    for (size_t i = count - k; i < count; i++)
        tail_max += packets[i].len;
    width = line_len <= 32 ? 32 : line_len <= 64 ? 64 : 0;
    stride = width != 0 ? width : (tail_max + 15) / 16 * 16;

    // With few packets the tables of every set of remaining packets are
    // kept; there are count-choose-k of them.
    size_t sets = 1;
    for (size_t i = 0; i < k; i++)
        sets = sets * (count - i) / (i + 1);
    size_t table = stride * TAIL_ORDERS;
    if (width != 0 && count <= 20 && sets * table <= TAIL_CACHE_LIMIT) {
        tail_index = static_cast<uint32_t *>(calloc(size_t{1} << count, sizeof(uint32_t)));
        if (tail_index == nullptr)
            fail("%s", strerror(ENOMEM));
        tail_pool = static_cast<char *>(xmalloc(sets * table + SLACK));
    } else {
        tails = static_cast<char *>(xmalloc(table + SLACK));
    }
    head = static_cast<char *>(xmalloc(std::max<size_t>(line_len, 64) + SLACK));
    offset = static_cast<size_t *>(xmalloc(sizeof(size_t) * (count + 1)));

    // Room for a block, plus the group or line that may overrun it.
    size_t limbs = factorial_limbs(n);
    size_t capacity = BLOCK + TAIL_ORDERS * 64 + line_len + limbs * 9 + 256 + SLACK;
    out_buf = static_cast<char *>(xmalloc(capacity));
    out_pos = out_buf;
    out_limit = out_buf + capacity - SLACK;
    uint32_t *digits = static_cast<uint32_t *>(xmalloc(sizeof(uint32_t) * limbs));

    out_pos += sprintf(out_pos, "%d %d ", 1, n);
    put_factorial(n, digits);
    put_str(" // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n");
    free(digits);

    widen_pipe();
    makePermutation(order, 0);
    flush_out();
    free(order);
    free(packets);
    free(tails);
    free(tail_index);
    free(tail_pool);
    free(head);
    free(offset);
    free(out_buf);
    return 0;
}
