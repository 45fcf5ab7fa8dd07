// The staged ends, of the versions without a byte shuffle: a line's end is
// the head's bytes OR'ed with loads from the group's staging area (its
// tail), where the texts stand among zeros so that a load from the right
// place puts them where the line's arrangement wants them.
//
// The staging area is a first window of zeros, then slots of stage_slot
// bytes: text t stands alone in slot t, and while the texts fit one half,
// texts a and b (a before b, not the same) stand side by side in slot TAIL
// + TAIL * a + b. A slot is long enough that a load of the line's end
// around what it holds reaches nothing of the slots beside it.
//
// Each entry is eight bytes. With one half, a line's end is one 16-byte
// store, the head's bytes OR'ed with three loads: of the line's first two
// texts, of its next two, and of its last one, and the entry holds their
// three 16-bit places in the staging area, low byte first. With two, it is
// two 16-byte stores, and the five texts are loaded one by one, 16 bytes
// for each store, from five 8-bit places: pairs measured slower.
#pragma once

#include "lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace staged
{

// The window: the line's end, which the loads of one text cover together,
// one 16-byte load a half.
constexpr size_t window(int halves)
{
    return 16 * static_cast<size_t>(halves);
}

constexpr size_t ENTRY = 8;

size_t tail_bytes(const Lines &lines);
void put_tail(const Lines &lines, const Text *const *texts, unsigned char *staging);
size_t entry_bytes(const Lines &lines);
void put_entry(const Lines &lines, const unsigned char *arrangement, const size_t *widths,
               unsigned char *entry);

} // namespace staged

// The End, for the files of the versions, which define LINES_TARGET.
#ifdef LINES_TARGET

#include "lines_loop.h"

namespace
{

// The LineEnd (lines_loop.h) of a version whose V has 16 bytes.
template <class Ops, int HALVES> struct Staged {
    typedef typename Ops::V V;
    static_assert(sizeof(V) == 16);
    static constexpr size_t ENTRY = staged::ENTRY;
    static constexpr int LOADS = HALVES == 1 ? 3 : TAIL;
    static constexpr int BITS = HALVES == 1 ? 16 : 8;
    // The head's last bytes, the values being made and the text loaded.
    static constexpr int REGISTERS = 2 * HALVES + 1;

    // Where registers have 32 bits, as in 32-bit x86, the shifts of a 64-bit
    // number take pairs of them, more than the loop has to spare, and each
    // of a line's places is read by itself.
    static constexpr bool PLACES_IN_ONE_LOAD = UINTPTR_MAX >= UINT64_MAX;

    struct State {
        V end0, end1;
        const unsigned char *staging;
    };

    static constexpr size_t bytes(const Lines &) { return staged::window(HALVES); }

    static size_t first_entry(const Lines &) { return 0; }

    [[gnu::always_inline, LINES_TARGET]] static inline State start(const Group &g, const char *end)
    {
        State s = {Ops::load(end), {}, g.tail};
        if constexpr (HALVES == 2)
            s.end1 = Ops::load(end + sizeof(V));
        return s;
    }

    [[gnu::always_inline, LINES_TARGET]] static inline void put(char *p, const State &s,
                                                                const unsigned char *place)
    {
        uint64_t places = 0;
        if constexpr (PLACES_IN_ONE_LOAD) {
            memcpy(&places, place, sizeof places);
            // The places are taken from the low bits up, so the entry's
            // first byte must be the lowest, whatever the byte order.
            if constexpr (std::endian::native == std::endian::big)
                places = __builtin_bswap64(places);
        }
        V a = s.end0, b = s.end1;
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
            const unsigned char *text = s.staging + offset;
            a = Ops::either(a, Ops::load(text));
            if constexpr (HALVES == 2)
                b = Ops::either(b, Ops::load(text + sizeof(V)));
        }
        Ops::store(p, a);
        if constexpr (HALVES == 2)
            Ops::store(p + sizeof(V), b);
    }
};

} // namespace

#endif
