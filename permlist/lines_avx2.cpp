// The line loop on x86 processors with AVX2: 32-byte moves, and a byte
// shuffle (vpshufb) that makes zero of every byte whose mask byte has its
// top bit set. Each lane of a register shuffles only within itself, so each
// part of the source is copied into both lanes of a register.
//
// Only the functions marked with LINES_TARGET use AVX2, so that no code
// shared with the other versions can come to need it.

#define LINES_THIS_AVX2_LINES 1
#include "lines.h"

#if LINES_CARRIED

#include <immintrin.h>

#define LINES_TARGET gnu::target("avx2")
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef __m256i V;
    static constexpr int REGISTERS = VECTOR_REGISTERS;
    [[LINES_TARGET]] static V load(const void *p)
    {
        return _mm256_loadu_si256(static_cast<const __m256i *>(p));
    }
    [[LINES_TARGET]] static void store(void *p, V v) { _mm256_storeu_si256(static_cast<__m256i *>(p), v); }
    [[LINES_TARGET]] static void store_aligned(void *p, V v)
    {
        _mm256_store_si256(static_cast<__m256i *>(p), v);
    }
    [[LINES_TARGET]] static V either(V a, V b) { return _mm256_or_si256(a, b); }
    [[LINES_TARGET]] static V shuffle(V source, V mask) { return _mm256_shuffle_epi8(source, mask); }
    [[LINES_TARGET]] static V source(const unsigned char *part)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(part)));
    }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

} // namespace

#endif

LINES_VERSION(AVX2_LINES, shuffle, Ops);
