// The line loop for processors without a byte shuffle. It needs nothing but
// 16-byte moves and a bitwise or, in the compiler's generic vectors: SSE2 on
// x86, NEON on ARM, plain registers where there are no vectors. It is
// included by lines_plain.cpp, for every processor, and on 32-bit x86, whose
// baseline has no vector registers, also by lines_sse2.cpp, for processors
// with SSE2; each defines PLAIN_TARGET first as the attribute of its build
// (or as nothing).
//
// A line is its head in 16-byte pieces, then its last 16 bytes, the head's
// bytes OR'ed with three vectors: the line's first two tail texts, its next
// two and its last one. Each is loaded from the group's staging area (the
// group's tail), where each text and each ordered two of them stand alone
// among zeros, at the place that puts them where the line's arrangement
// wants them and zeros everywhere else. When a text may have more than
// three bytes, a line ends in 32 bytes, and its five texts are loaded one by
// one: such lines have some 300 bytes or more, and there the loads of pairs
// came out slower than those of single texts.
//
// The staging area is made of slots of stage_slot bytes, after a first
// window of zeros: text t stands alone in slot t, and while the texts fit
// one half, texts a and b (a before b, not the same) stand side by side in
// slot TAIL + TAIL * a + b. A slot is long enough that a load of the line's
// last bytes around what it holds reaches nothing of the slots beside it.
// Each line's table entry is eight bytes: while the texts fit one half,
// three 16-bit places in the staging area, low byte first, of the load for
// the line's first two tail texts, of its next two, and of its last one;
// otherwise five 8-bit places, one for each text. PLAIN_FORM
// (lines_plain.cpp) builds them.
//
// Everything here is in an unnamed namespace, so that each file that
// includes it has its own copy, built for its own processors: a template
// of external linkage would be merged by the linker into one build of it.
#pragma once

#include "lines.h"
#include "lines_pieces.h"

#include <bit>
#include <cstring>

// The staging areas and places above.
extern const TailForm PLAIN_FORM;

namespace plain
{
namespace
{

// Moves through a vector type that may stand anywhere and alias anything,
// as the compilers' own unaligned vector types do: a memcpy of a local
// vector makes some compilers store it on the stack as well. The vectors go
// by reference: 32-bit x86 without SSE passes them by value in a way of its
// own, which GCC warns of.
typedef unsigned char V __attribute__((vector_size(16)));
typedef unsigned char UnalignedV __attribute__((vector_size(16), aligned(1), may_alias));

[[gnu::always_inline]] inline void load(V &v, const void *p)
{
    v = *static_cast<const UnalignedV *>(p);
}

[[gnu::always_inline]] inline void store(char *p, const V &v)
{
    *reinterpret_cast<UnalignedV *>(p) = v;
}

// 32-bit x86 has eight vector registers: five held pieces, the line's last
// bytes, their sum with the texts and the text being loaded fill them. Lines
// of 81 to 96 bytes (-n 29 to 34), which four held pieces left to copy,
// measured 1.4 to 1.6 times faster with five. 64-bit x86 has sixteen and
// 64-bit ARM 32: there eight held pieces fit beside the line's last bytes,
// as in the loops that shuffle, and lines of 81 to 144 bytes measured a
// third faster held. Builds without vector registers hold their vectors in
// pairs or fours of ordinary ones, most of them on the stack whatever the
// number, and take the same five.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr int HELD_MAX = 8;
#else
constexpr int HELD_MAX = 5;
#endif

// Under clang each loop stays a function of its own: clang, inlining the
// loop that copies the head into the dispatch that calls it, made it a fifth
// slower at 96-byte lines. GCC's loops are left as they are: made functions
// of their own, those that end in two halves came out a third slower.
#ifdef __clang__
#define PLAIN_INLINING gnu::noinline
#else
#define PLAIN_INLINING
#endif
// Whether a copied head goes two pieces a step, as in the loops that
// shuffle, with the one or two pieces left written out, or one a step. Two
// took GCC's 64-bit lines of 300 to 14000 bytes (-n 101 to 3000) from 1.7
// to 1.95 times the store limit to 1.4 to 1.7, and GCC's 32-bit lines of 99
// to 24000 bytes (-n 35 to 5000) from 1.36 to 1.88 to 1.21 to 1.69; from
// clang they were up to a third slower at lines of 300 to 14000 bytes.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
constexpr bool PAIRED_COPY = true;
#else
constexpr bool PAIRED_COPY = false;
#endif

// Where registers have 32 bits, as in 32-bit x86, the shifts of a 64-bit
// number take pairs of them, more than the loop has to spare, and each of a
// line's places is read by itself.
constexpr bool PLACES_IN_ONE_LOAD = UINTPTR_MAX >= UINT64_MAX;

template <size_t... I>
[[gnu::always_inline]] inline void load_held([[maybe_unused]] V *held, [[maybe_unused]] const char *head,
                                             std::index_sequence<I...>)
{
    (load(held[I], head + 16 * I), ...);
}

template <size_t... I>
[[gnu::always_inline]] inline void store_held([[maybe_unused]] char *p, [[maybe_unused]] const V *held,
                                              std::index_sequence<I...>)
{
    (store(p + 16 * I, held[I]), ...);
}

template <int HALVES, int PIECES> struct Loop {
    [[PLAIN_INLINING, PLAIN_TARGET]] static void write(Output &out, const Lines &lines, const Group &g)
    {
        constexpr size_t END = 16 * HALVES;
        const size_t line_len = lines.line_len, last = line_len - END;
        const char *const head = g.head;
        const unsigned char *const staging = g.tail;
        V held[pieces::HELD<PIECES>];
        load_held(held, head, pieces::Held<PIECES>());
        V end0, end1;
        load(end0, head + last);
        load(end1, head + line_len - 16);
        const unsigned char *place = g.table;
        constexpr size_t PLACE_BYTES = 8;
        for (int j = 0; j < lines.orders;) {
            int fit = room_for(out, line_len, lines.orders - j);
            char *p = out.pos;
            for (int stop = j + fit; j < stop; j++, place += PLACE_BYTES, p += line_len) {
                if (PIECES == pieces::FROM_HEAD) {
                    size_t at = 0;
                    if constexpr (PAIRED_COPY) {
                        for (; at + 32 <= last; at += 32) {
                            V a, b;
                            load(a, head + at);
                            load(b, head + at + 16);
                            store(p + at, a);
                            store(p + at + 16, b);
                        }
                        if (at < last) {
                            V a;
                            load(a, head + at);
                            store(p + at, a);
                            if (at + 16 < last) {
                                load(a, head + at + 16);
                                store(p + at + 16, a);
                            }
                        }
                    } else {
                        for (; at < last; at += 16) {
                            V a;
                            load(a, head + at);
                            store(p + at, a);
                        }
                    }
                }
                store_held(p, held, pieces::Held<PIECES>());
                // Three places of 16 bits, or five of 8, all in one load
                // where a register holds 64 bits: the loads of the texts are
                // what limits this loop.
                constexpr int LOADS = HALVES == 1 ? 3 : TAIL;
                constexpr int BITS = HALVES == 1 ? 16 : 8;
                uint64_t places = 0;
                static_assert(sizeof places == PLACE_BYTES);
                if constexpr (PLACES_IN_ONE_LOAD) {
                    memcpy(&places, place, sizeof places);
                    // The places are taken from the low bits up, so the
                    // entry's first byte must be the lowest, whatever the
                    // processor's byte order.
                    if constexpr (std::endian::native == std::endian::big)
                        places = __builtin_bswap64(places);
                }
                V a = end0, b = end1;
                for (int t = 0; t < LOADS; t++) {
                    size_t offset;
                    if constexpr (PLACES_IN_ONE_LOAD) {
                        offset = places & ((1u << BITS) - 1);
                        places >>= BITS;
                    } else if constexpr (HALVES == 1) {
                        offset = place[2 * t] | static_cast<size_t>(place[2 * t + 1]) << 8;
                    } else {
                        offset = place[t];
                    }
                    const unsigned char *text = staging + offset;
                    V t0, t1;
                    load(t0, text);
                    a |= t0;
                    if (HALVES == 2) {
                        load(t1, text + 16);
                        b |= t1;
                    }
                }
                store(p + last, a);
                if (HALVES == 2)
                    store(p + last + 16, b);
            }
            out.pos = p;
        }
    }
};

// The stores of the 16-byte loop that shuffles, and a load for each text or
// pair: three, or five for each of two halves.
unsigned line_cost(const Lines &lines)
{
    return pieces::line_cost_16(lines, lines.halves == 1 ? 3 : 2 * static_cast<size_t>(TAIL));
}

[[PLAIN_TARGET]] void write_group(Output &out, const Lines &lines, const Group &g)
{
    pieces::write_group<Loop, HELD_MAX, false>(out, lines, g, (lines.line_len - 16 + 15) / 16);
}

} // namespace
} // namespace plain
