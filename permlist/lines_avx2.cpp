// The line loop on x86 processors with AVX2: 32-byte moves, and a byte
// shuffle (vpshufb) that makes zero of every byte whose pattern has its top
// bit set. Each 16-byte half of a register shuffles only within itself, so
// each half of the source is copied into both halves of a register.
//
// Only the functions marked with the target attribute use AVX2, so that no
// code shared with the other versions can come to need it.

#include "lines.h"

#if LINES_FAMILY_x86

#include <immintrin.h>

#define LINES_TARGET gnu::target("avx2")
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef __m256i V;
    static constexpr int REGISTERS = X86_REGISTERS;
    [[gnu::target("avx2")]] static V load(const void *p)
    {
        return _mm256_loadu_si256(static_cast<const __m256i *>(p));
    }
    [[gnu::target("avx2")]] static void store(void *p, V v)
    {
        _mm256_storeu_si256(static_cast<__m256i *>(p), v);
    }
    [[gnu::target("avx2")]] static void store_aligned(void *p, V v)
    {
        _mm256_store_si256(static_cast<__m256i *>(p), v);
    }
    [[gnu::target("avx2")]] static V either(V a, V b) { return _mm256_or_si256(a, b); }
    [[gnu::target("avx2")]] static V shuffle(V source, V mask) { return _mm256_shuffle_epi8(source, mask); }
    [[gnu::target("avx2")]] static V source(const unsigned char *half)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(half)));
    }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

static_assert(sizeof(Ops::V) == AVX2_LINES_WIDTH, "the width that versions.def gives");

bool supported()
{
    return __builtin_cpu_supports("avx2");
}

} // namespace

const LineVersion AVX2_LINES = {
    AVX2_LINES_NAME,      supported,          shuffle::tail_bytes, shuffle::put_tail,
    shuffle::entry_bytes, shuffle::put_entry, Loop<Ops>::loop_for};

#else

NOT_IN_THIS_BUILD(AVX2_LINES);

#endif
