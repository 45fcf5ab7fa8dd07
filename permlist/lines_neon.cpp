// The line loop on 64-bit ARM, where every processor has NEON: 16-byte
// moves, and a table lookup (tbl) that gives zero for every pattern byte
// past the table's 16 bytes, 0x80 among them.

#include "lines.h"

#if LINES_FAMILY_arm64

#include <arm_neon.h>

#define LINES_TARGET
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef uint8x16_t V;
    static constexpr int REGISTERS = 32;
    static V load(const void *p) { return vld1q_u8(static_cast<const uint8_t *>(p)); }
    static void store(void *p, V v) { vst1q_u8(static_cast<uint8_t *>(p), v); }
    static V either(V a, V b) { return vorrq_u8(a, b); }
    static V shuffle(V source, V mask) { return vqtbl1q_u8(source, mask); }
    static V source(const unsigned char *half) { return load(half); }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

static_assert(sizeof(Ops::V) == NEON_LINES_WIDTH, "the width that versions.def gives");

bool supported()
{
    return true;
}

} // namespace

const LineVersion NEON_LINES = {
    NEON_LINES_NAME,      supported,          shuffle::tail_bytes, shuffle::put_tail,
    shuffle::entry_bytes, shuffle::put_entry, Loop<Ops>::loop_for};

#else

NOT_IN_THIS_BUILD(NEON_LINES);

#endif
