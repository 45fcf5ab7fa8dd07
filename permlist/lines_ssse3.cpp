// The line loop on x86 processors with SSSE3: 16-byte moves, and a byte
// shuffle (pshufb) that makes zero of every byte whose mask byte has its
// top bit set.
//
// Only the functions marked with LINES_TARGET use SSSE3, so that no code
// shared with the other versions can come to need it.

#define LINES_THIS_SSSE3_LINES 1
#include "lines.h"

#if LINES_CARRIED

#include <tmmintrin.h>

#define LINES_TARGET gnu::target("ssse3")
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef __m128i V;
    static constexpr int REGISTERS = VECTOR_REGISTERS;
    [[LINES_TARGET]] static V load(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
    [[LINES_TARGET]] static void store(void *p, V v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }
    [[LINES_TARGET]] static V either(V a, V b) { return _mm_or_si128(a, b); }
    [[LINES_TARGET]] static V shuffle(V source, V mask) { return _mm_shuffle_epi8(source, mask); }
    [[LINES_TARGET]] static V source(const unsigned char *part) { return load(part); }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

} // namespace

#endif

LINES_VERSION(SSSE3_LINES, shuffle, Ops);
