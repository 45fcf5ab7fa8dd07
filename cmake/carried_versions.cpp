// Not compiled: CMakeLists.txt runs the build's preprocessor on this file,
// which gives a line "carried NAME 1" for each version of permlist's line
// loop that the build carries, and "carried NAME 0" for the others.
#include "families.h"
#define CARRIED(name, family) carried name family
#define LINE_VERSION(name, object, family) CARRIED(name, LINES_FAMILY_##family)
#include "versions.def"
