// The line loop on x86 processors with SSSE3: 16-byte moves, and a byte
// shuffle (pshufb) that makes zero of every byte whose pattern has its top
// bit set.
//
// Only the functions marked with the target attribute use SSSE3, so that no
// code shared with the other versions can come to need it.

#include "lines.h"

#if LINES_FAMILY_x86

#include <tmmintrin.h>

#define LINES_TARGET gnu::target("ssse3")
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef __m128i V;
    static constexpr int REGISTERS = X86_REGISTERS;
    [[gnu::target("ssse3")]] static V load(const void *p)
    {
        return _mm_loadu_si128(static_cast<const __m128i *>(p));
    }
    [[gnu::target("ssse3")]] static void store(void *p, V v)
    {
        _mm_storeu_si128(static_cast<__m128i *>(p), v);
    }
    [[gnu::target("ssse3")]] static V either(V a, V b) { return _mm_or_si128(a, b); }
    [[gnu::target("ssse3")]] static V shuffle(V source, V mask) { return _mm_shuffle_epi8(source, mask); }
    [[gnu::target("ssse3")]] static V source(const unsigned char *half) { return load(half); }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

static_assert(sizeof(Ops::V) == SSSE3_LINES_WIDTH, "the width that versions.def gives");

bool supported()
{
    return __builtin_cpu_supports("ssse3");
}

} // namespace

const LineVersion SSSE3_LINES = {
    SSSE3_LINES_NAME,     supported,          shuffle::tail_bytes, shuffle::put_tail,
    shuffle::entry_bytes, shuffle::put_entry, Loop<Ops>::loop_for};

#else

NOT_IN_THIS_BUILD(SSSE3_LINES);

#endif
