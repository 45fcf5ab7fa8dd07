// The line loop without byte shuffles (lines_generic.h) in SSE2's 16-byte
// registers, for 32-bit x86 processors that have them; their baseline has
// none, and the plain build moves four bytes at a time. It goes by the same
// name, "none", and is taken before the plain build where the processor
// has SSE2. On 64-bit x86 SSE2 is the baseline, so the plain build is this.

#define LINES_THIS_SSE2_PLAIN_LINES 1
#include "lines.h"

#if LINES_CARRIED

#define LINES_TARGET gnu::target("sse2")
#include "lines_generic.h"
#include "lines_loop.h"

#endif

LINES_VERSION(SSE2_PLAIN_LINES, staged, Generic<VECTOR_REGISTERS>);
