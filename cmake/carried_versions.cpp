// Not compiled: CMakeLists.txt runs the build's preprocessor on this file,
// which gives "carried NAME 1 WIDTH" for each version of permlist's line
// loop that the build carries, and "carried NAME 0 WIDTH" for the others.
#include "families.h"
#include "versions.def"
#define CARRIED(name, family, width) carried name family width
#define ROW(name, object, family, feature, width) CARRIED(name, LINES_FAMILY_##family, width)
LINE_VERSIONS(ROW)
