// The line loop without byte shuffles, for every processor, in the
// compilers' generic vectors (lines_generic.h).

#define LINES_THIS_PLAIN_LINES 1
#include "lines.h"

#if LINES_CARRIED

#define LINES_TARGET
#include "lines_generic.h"
#include "lines_loop.h"

namespace
{

// The vector registers that the generic vectors take: SSE2's sixteen on
// 64-bit x86, NEON's 32 on 64-bit ARM. Elsewhere none are counted: 32-bit
// x86 has none without SSE, and on other processors their number is not
// known here, so no head is held.
#if defined(__x86_64__)
constexpr int REGISTERS = 16;
#elif defined(__aarch64__)
constexpr int REGISTERS = 32;
#else
constexpr int REGISTERS = 0;
#endif

} // namespace

#endif

LINES_VERSION(PLAIN_LINES, staged, Generic<REGISTERS>);
