// The 16-byte line loop on 64-bit ARM, where every processor has NEON. Its
// table lookup (tbl) gives zero for every pattern byte past the table's 16
// bytes, 0x80 among them.

#include "lines.h"

#if LINES_FAMILY_arm64

#include <arm_neon.h>

#define LINES16_TARGET
#include "lines16.h"

namespace
{

struct Ops {
    typedef uint8x16_t V;
    // 32 vector registers: the pieces of lines up to about 270 bytes stay
    // in them. More than sixteen, clang turns their stores into a call of
    // memcpy from a copy on the stack.
    static constexpr int HELD_MAX = 16;
    // The loop's own copy: the library's has been measured on no ARM
    // processor here (lines_pieces.h).
    static constexpr bool LIBRARY_COPIES = false;
    static V load(const void *p)
    {
        return vld1q_u8(static_cast<const uint8_t *>(p));
    }
    static void store(void *p, V v)
    {
        vst1q_u8(static_cast<uint8_t *>(p), v);
    }
    static V shuffle(V source, V mask)
    {
        return vqtbl1q_u8(source, mask);
    }
    static V either(V a, V b)
    {
        return vorrq_u8(a, b);
    }
};

bool supported()
{
    return true;
}

} // namespace

const LineVersion NEON_LINES = {NEON_LINES_NAME, supported, &SHUFFLE_FORM, lines16::write_group<Ops>,
                                 lines16::line_cost};

#else

const LineVersion NEON_LINES = {NEON_LINES_NAME, not_in_this_build, nullptr, nullptr, nullptr};

#endif
