// Says, for every name of the generator's versions (versions.def), whether
// this build carries a version of that name and whether this processor
// runs one, as the tests' model of the processor (needs.h) has it: a line
// "NAME runs", "NAME lacks" or "NAME not-built" each. The generator's tests
// run it on the processor that they run the generator on, and expect the
// generator to refuse the names that do not run.

#include "families.h"
#include "needs.h"
#include "versions.def"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main()
{
    struct Entry {
        const char *name, *object;
        bool carried;
    };
#define ROW(name, object, family, feature, width) {#name, #object, LINES_FAMILY_##family != 0},
    const Entry entries[] = {LINE_VERSIONS(ROW)};
#undef ROW
    const std::vector<Need> needs = needs_here();
    std::vector<std::string> names;
    for (const Entry &e : entries)
        if (std::find(names.begin(), names.end(), e.name) == names.end())
            names.push_back(e.name);
    for (const std::string &name : names) {
        bool carried = false, runs = false;
        for (const Entry &e : entries) {
            if (name != e.name || !e.carried)
                continue;
            carried = true;
            for (const Need &n : needs)
                if (strcmp(n.object, e.object) == 0 && n.present)
                    runs = true;
        }
        printf("%s %s\n", name.c_str(), !carried ? "not-built" : runs ? "runs" : "lacks");
    }
    return 0;
}
