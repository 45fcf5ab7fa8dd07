// The 16-byte line loop on x86 processors with SSSE3, whose byte shuffle
// (pshufb) makes zero of every byte whose pattern has its top bit set.
//
// Only the functions marked with the target attribute use SSSE3, so that no
// code shared with the other versions can come to need it.

#include "lines.h"

#if LINES_FAMILY_x86

#include <tmmintrin.h>

#define LINES16_TARGET gnu::target("ssse3")
#include "lines16.h"

namespace
{

struct Ops {
    typedef __m128i V;
    // x86 has 16 vector registers (8 in 32-bit code). More than eight held
    // pieces, clang turns their stores into a call of memcpy from a copy on
    // the stack, which costs lines of 150 to 200 bytes up to half their
    // speed; longer heads are copied from the head instead.
    static constexpr int HELD_MAX = 8;
    // The library's copy makes the wider moves of the processors that have
    // them, which this loop cannot (lines_pieces.h).
    static constexpr bool LIBRARY_COPIES = true;
    [[gnu::target("ssse3")]] static V load(const void *p)
    {
        return _mm_loadu_si128(static_cast<const __m128i *>(p));
    }
    [[gnu::target("ssse3")]] static void store(void *p, V v)
    {
        _mm_storeu_si128(static_cast<__m128i *>(p), v);
    }
    [[gnu::target("ssse3")]] static V shuffle(V source, V mask)
    {
        return _mm_shuffle_epi8(source, mask);
    }
    [[gnu::target("ssse3")]] static V either(V a, V b)
    {
        return _mm_or_si128(a, b);
    }
};

bool supported()
{
    return __builtin_cpu_supports("ssse3");
}

} // namespace

const LineVersion SSSE3_LINES = {SSSE3_LINES_NAME, supported, &SHUFFLE_FORM, lines16::write_group<Ops>,
                                 lines16::line_cost};

#else

const LineVersion SSSE3_LINES = {SSSE3_LINES_NAME, not_in_this_build, nullptr, nullptr, nullptr};

#endif
