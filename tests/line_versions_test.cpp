// Which versions of the generator's line loop this processor gets: each one
// that the build carries is asked whether the processor runs it, and the
// answer must be what the processor's own description of itself says. A
// version that says yes where an instruction it uses is missing would die
// of SIGILL on such a processor, and one that says no where it could run
// would leave the processor slower than it need be. The tests' build runs
// this on this machine and under each emulated processor (for 32 bits the
// Pentium III, which has SSE but not SSE2, among them); what the emulator
// executes does not matter here, only what it says the processor has.

#include "lines.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{

// Every version in the list, by the name of its object, and whether its
// family is one that this build carries (families.h): the version's file
// must agree, building the version exactly where the list says.
struct Listed {
    const char *object;
    const char *family;
    bool listed_here;
    const LineVersion *version;
};

#define LINE_VERSION(name, object, family, width) {#object, #family, LINES_FAMILY_##family != 0, &object},
const Listed LISTED[] = {
#include "versions.def"
};
#undef LINE_VERSION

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

// What each version needs of the processor, by the name of its object, and
// whether this one has it. A version of the list that is missing here fails
// the test until its needs are written down.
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

TEST(LineVersions, EachSaysWhetherThisProcessorRunsIt)
{
    const std::vector<Need> needs = needs_here();
    int carried = 0;
    for (const Listed &l : LISTED) {
        SCOPED_TRACE(testing::Message()
                     << l.object << " (" << l.version->name << ", family " << l.family << ")");
        bool in_build = l.version->write_group != nullptr;
        EXPECT_EQ(in_build, l.listed_here) << "whether this build carries it, as the list says";
        if (!in_build) {
            EXPECT_FALSE(l.version->supported()) << "a version this build lacks says the processor runs it";
            continue;
        }
        carried++;
        auto need = std::find_if(needs.begin(), needs.end(),
                                 [&](const Need &n) { return strcmp(n.object, l.object) == 0; });
        if (need == needs.end()) {
            ADD_FAILURE() << "this test does not know what the version needs of the processor";
            continue;
        }
        EXPECT_EQ(l.version->supported(), need->present)
            << "it needs " << need->needs << ", which this processor " << (need->present ? "has" : "lacks");
    }
    EXPECT_GT(carried, 0) << "the build carries no version at all";
}

} // namespace
