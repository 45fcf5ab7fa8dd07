// What each version of the generator's line loop needs of the processor,
// by the name of its object, and whether this processor has it, from the
// processor's own description of itself (CPUID on x86), read without the
// compiler's checks that the versions use. It is the tests' model of which
// versions a processor runs: line_versions_test holds each version's own
// answer to it, and versions_here tells the generator's tests what it says
// of the processor that they run the generator on.
#pragma once

#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{

#if defined(__x86_64__) || defined(__i386__)

// The processor's features as CPUID gives them, read here without the
// compiler's own checks, which the versions use.
struct Features {
    bool sse2, ssse3, avx2;
};

Features processor_features()
{
    unsigned a, b, c, d;
    Features f = {false, false, false};
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return f;
    f.sse2 = (d & (1u << 26)) != 0;
    f.ssse3 = (c & (1u << 9)) != 0;
    // AVX2 needs the processor's AVX and AVX2 and the system's saving of the
    // 256-bit registers: OSXSAVE, then XCR0 with the SSE and AVX states.
    bool avx = (c & (1u << 28)) != 0, osxsave = (c & (1u << 27)) != 0;
    if (avx && osxsave) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        (void)hi;
        bool saved = (lo & 6u) == 6u;
        if (saved && __get_cpuid_max(0, nullptr) >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0)
            f.avx2 = (b & (1u << 5)) != 0;
    }
    return f;
}

#endif

// A version of the list that is missing here fails line_versions_test
// until its needs are written down.
struct Need {
    const char *object;
    const char *needs;
    bool present;
};

std::vector<Need> needs_here()
{
#if defined(__x86_64__) || defined(__i386__)
    const Features f = processor_features();
    return {{"AVX2_LINES", "AVX2", f.avx2},
            {"SSSE3_LINES", "SSSE3", f.ssse3},
            {"SSE2_PLAIN_LINES", "SSE2", f.sse2},
            {"PLAIN_LINES", "nothing", true}};
#elif defined(__aarch64__)
    // Every 64-bit ARM processor has NEON.
    return {{"NEON_LINES", "NEON", true}, {"PLAIN_LINES", "nothing", true}};
#else
    return {{"PLAIN_LINES", "nothing", true}};
#endif
}

} // namespace
