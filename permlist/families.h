// The families of builds that carry the line loop's versions (versions.def):
// x86 is 64- and 32-bit x86, i386 32-bit x86 alone, arm64 64-bit ARM, any
// every build. LINES_FAMILY_f is 1 where the build carries family f, else
// 0. LINES_HAS_f(feature) says whether the processor runs a version of f
// that asks for `feature`: false where the build does not carry f; x86's
// processors are asked (__builtin_cpu_supports takes the feature's name),
// and every processor of the others runs their versions, which ask for
// nothing. Macros, so that the build's preprocessor can list what a build
// carries (cmake/carried_versions.cpp), and so that a question is compiled
// only where the build's processor can be asked it.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define LINES_FAMILY_x86 1
#define LINES_HAS_x86(feature) __builtin_cpu_supports(#feature)
#else
#define LINES_FAMILY_x86 0
#define LINES_HAS_x86(feature) false
#endif
#if defined(__i386__)
#define LINES_FAMILY_i386 1
#define LINES_HAS_i386(feature) __builtin_cpu_supports(#feature)
#else
#define LINES_FAMILY_i386 0
#define LINES_HAS_i386(feature) false
#endif
#if defined(__aarch64__)
#define LINES_FAMILY_arm64 1
#define LINES_HAS_arm64(feature) true
#else
#define LINES_FAMILY_arm64 0
#define LINES_HAS_arm64(feature) false
#endif
#define LINES_FAMILY_any 1
#define LINES_HAS_any(feature) true
