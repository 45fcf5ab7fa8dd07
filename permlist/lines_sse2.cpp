// The line loop without byte shuffles (lines_plain.h) in SSE2's 16-byte
// registers, for 32-bit x86 processors that have them; their baseline has
// none, and the plain build moves four bytes at a time. It goes by the same
// name, "none", and is taken before the plain build where the processor
// has SSE2. On 64-bit x86 SSE2 is the baseline, so the plain build is this.

#include "lines.h"

#if LINES_FAMILY_i386

#define PLAIN_TARGET gnu::target("sse2")
#include "lines_plain.h"

static bool supported()
{
    return __builtin_cpu_supports("sse2");
}

const LineVersion SSE2_PLAIN_LINES = {SSE2_PLAIN_LINES_NAME, supported, &PLAIN_FORM, plain::write_group,
                                      plain::line_cost};

#else

const LineVersion SSE2_PLAIN_LINES = {SSE2_PLAIN_LINES_NAME, not_in_this_build, nullptr, nullptr, nullptr};

#endif
