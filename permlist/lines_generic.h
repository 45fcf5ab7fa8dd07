// Operations on the compilers' generic 16-byte vectors, for the line loop
// without byte shuffles (lines_plain.cpp, lines_sse2.cpp): the processor's
// vector moves and bitwise or, or ordinary registers where it has none.
#pragma once

#include "lines_staged.h"

namespace
{

// Moves through a vector type that may stand anywhere and alias anything,
// as the compilers' own unaligned vector types do.
typedef unsigned char V16 __attribute__((vector_size(16)));
typedef unsigned char UnalignedV16 __attribute__((vector_size(16), aligned(1), may_alias));

template <int REGISTER_COUNT> struct Generic {
    typedef V16 V;
    static constexpr int REGISTERS = REGISTER_COUNT;
    [[gnu::always_inline, LINES_TARGET]] static inline V load(const void *p)
    {
        return *static_cast<const UnalignedV16 *>(p);
    }
    [[gnu::always_inline, LINES_TARGET]] static inline void store(void *p, const V &v)
    {
        *static_cast<UnalignedV16 *>(p) = v;
    }
    [[gnu::always_inline, LINES_TARGET]] static inline V either(const V &a, const V &b) { return a | b; }
    template <int HALVES> using End = Staged<Generic, HALVES>;
};

} // namespace
