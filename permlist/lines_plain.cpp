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

// 32-bit x86 has no vector registers without SSE, which its baseline
// lacks: there the generic vectors are ordinary registers.
constexpr int REGISTERS = LINES_FAMILY_i386 ? 0 : VECTOR_REGISTERS;

} // namespace

#endif

LINES_VERSION(PLAIN_LINES, staged, Generic<REGISTERS>);
