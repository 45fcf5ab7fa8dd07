// Which builds carry a family of the line loop's versions (versions.def):
// x86 is 64- and 32-bit x86, i386 32-bit x86 alone, arm64 64-bit ARM, any
// every build. Macros, so that the build's preprocessor can list what a
// build carries (cmake/carried_versions.cpp).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define LINES_FAMILY_x86 1
#else
#define LINES_FAMILY_x86 0
#endif
#if defined(__i386__)
#define LINES_FAMILY_i386 1
#else
#define LINES_FAMILY_i386 0
#endif
#if defined(__aarch64__)
#define LINES_FAMILY_arm64 1
#else
#define LINES_FAMILY_arm64 0
#endif
#define LINES_FAMILY_any 1
