// The line loop without byte shuffles (lines_generic.h) in SSE2's 16-byte
// registers, for 32-bit x86 processors that have them; their baseline has
// none, and the plain build moves four bytes at a time. It goes by the same
// name, "none", and is taken before the plain build where the processor
// has SSE2. On 64-bit x86 SSE2 is the baseline, so the plain build is this.

#include "lines.h"

#if LINES_FAMILY_i386

#define LINES_TARGET gnu::target("sse2")
#include "lines_generic.h"
#include "lines_loop.h"

namespace
{

static_assert(sizeof(Generic<X86_REGISTERS>::V) == SSE2_PLAIN_LINES_WIDTH,
              "the width that versions.def gives");

bool supported()
{
    return __builtin_cpu_supports("sse2");
}

} // namespace

const LineVersion SSE2_PLAIN_LINES = {SSE2_PLAIN_LINES_NAME,
                                      supported,
                                      staged::tail_bytes,
                                      staged::put_tail,
                                      staged::entry_bytes,
                                      staged::put_entry,
                                      Loop<Generic<X86_REGISTERS>>::loop_for};

#else

NOT_IN_THIS_BUILD(SSE2_PLAIN_LINES);

#endif
