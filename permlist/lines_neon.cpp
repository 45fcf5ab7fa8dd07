// The line loop on 64-bit ARM, where every processor has NEON: 16-byte
// moves, and a table lookup (tbl) that gives zero for every mask byte past
// the table's 16 bytes, 0x80 among them.

#define LINES_THIS_NEON_LINES 1
#include "lines.h"

#if LINES_CARRIED

#include <arm_neon.h>

#define LINES_TARGET
#include "lines_loop.h"
#include "lines_shuffle.h"

namespace
{

struct Ops {
    typedef uint8x16_t V;
    static constexpr int REGISTERS = VECTOR_REGISTERS;
    static V load(const void *p) { return vld1q_u8(static_cast<const uint8_t *>(p)); }
    static void store(void *p, V v) { vst1q_u8(static_cast<uint8_t *>(p), v); }
    static V either(V a, V b) { return vorrq_u8(a, b); }
    static V shuffle(V source, V mask) { return vqtbl1q_u8(source, mask); }
    static V source(const unsigned char *part) { return load(part); }
    template <int HALVES> using End = Shuffled<Ops, HALVES>;
};

} // namespace

#endif

LINES_VERSION(NEON_LINES, shuffle, Ops);
