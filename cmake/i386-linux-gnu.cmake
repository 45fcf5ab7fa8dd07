# 32-bit x86 on a 64-bit x86 Debian host: the host's compilers with -m32,
# gcc and g++ unless the build names others (the i386-clang preset names
# clang and clang++). Both take the 32-bit C++ library and GCC's runtime
# from g++-N-multilib, N being the major version of the installed g++ (g++
# -dumpversion; .ci/run installs it so); clang finds them in GCC's
# installation. The programs, the tests and the fault-injection library
# all run natively on the 64-bit kernel.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")

# The kernel's <asm/...> headers are installed only in the 64-bit multiarch
# folder on Debian; its gcc-multilib package merely links them to
# /usr/include/asm. That package conflicts with every cross compiler, the
# ARM one included, so where the link is missing this build makes the same
# one in a folder of its own and searches it last. The x86 kernel headers
# serve both widths. It is made once, when the build is configured: the
# checks that CMake compiles read this file again, but they take the flags
# of the build, which name the folder already.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT in_try_compile AND NOT EXISTS /usr/include/asm AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  set(I386_ASM_INCLUDE "${CMAKE_BINARY_DIR}/i386-include")
  if(NOT EXISTS "${I386_ASM_INCLUDE}/asm")
    file(MAKE_DIRECTORY "${I386_ASM_INCLUDE}")
    file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm "${I386_ASM_INCLUDE}/asm" SYMBOLIC)
  endif()
  string(APPEND CMAKE_C_FLAGS_INIT " -idirafter ${I386_ASM_INCLUDE}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter ${I386_ASM_INCLUDE}")
endif()
