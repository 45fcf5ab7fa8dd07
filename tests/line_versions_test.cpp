// Which versions of the generator's line loop this processor gets: each one
// that the build carries is asked whether the processor runs it, and the
// answer must be what the processor's own description of itself says. A
// version that says yes where an instruction it uses is missing would die
// of SIGILL on such a processor, and one that says no where it could run
// would leave the processor slower than it need be. The tests' build runs
// this on this machine and under each emulated processor (for 32 bits the
// Pentium III, which has SSE but not SSE2, among them); what the emulator
// executes does not matter here, only what it says the processor has.

#include "documents.h"
#include "lines.h"
#include "needs.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Every version in the list, by the name of its object, and whether its
// family is one that this build carries (families.h): the version's file,
// which names its object for LINES_CARRIED (lines.h), must agree, building
// the version exactly where the list says.
struct Listed {
    const char *name;
    const char *object;
    const char *family;
    bool listed_here;
    const LineVersion *version;
};

#define ROW(name, object, family, feature, width)                                                            \
    {#name, #object, #family, LINES_FAMILY_##family != 0, &object},
const Listed LISTED[] = {LINE_VERSIONS(ROW)};
#undef ROW

TEST(LineVersions, EachSaysWhetherThisProcessorRunsIt)
{
    const std::vector<Need> needs = needs_here();
    int carried = 0;
    for (const Listed &l : LISTED) {
        SCOPED_TRACE(testing::Message()
                     << l.object << " (" << l.version->name << ", family " << l.family << ")");
        bool in_build = l.version->loop_for != nullptr;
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

// The names of the list, each once, in its order: best first.
std::vector<std::string> listed_names()
{
    std::vector<std::string> names;
    for (const Listed &l : LISTED)
        if (std::find(names.begin(), names.end(), l.name) == names.end())
            names.push_back(l.name);
    return names;
}

// The README and the manual page say which version the program takes by
// itself, naming every version in the list's order; a version added to the
// list, or one taken out, must be named there too.
TEST(LineVersions, TheReadmeAndTheManualNameEveryVersionInTheListsOrder)
{
    const std::vector<std::string> want = listed_names();
    // README.md: "the first of `avx2`, `ssse3`, ... that the build carries".
    std::string readme =
        between(file_text(README_PATH, true), "it picks when it starts: the first of", "that the build");
    std::vector<std::string> got;
    for (size_t at = readme.find('`'); at != std::string::npos; at = readme.find('`', at)) {
        size_t end = readme.find('`', at + 1);
        if (end == std::string::npos)
            break;
        got.push_back(readme.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    EXPECT_EQ(got, want) << "the README's sentence on the automatic choice";
    // permlist.1: the same sentence, each name on a .B or .BR line.
    std::string manual =
        between(file_text(MANUAL_PATH, false), "which takes, when it starts, the first of", "that the build");
    got.clear();
    std::istringstream lines(manual);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string macro, name;
        if (words >> macro >> name && (macro == ".B" || macro == ".BR"))
            got.push_back(name);
    }
    EXPECT_EQ(got, want) << "the manual page's entry for PERMLIST_SIMD";
}

} // namespace
