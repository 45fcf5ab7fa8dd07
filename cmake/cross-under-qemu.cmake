# What the toolchain files of the cross builds share: Debian's cross compiler
# for CROSS_TRIPLET and the emulator for CMAKE_SYSTEM_PROCESSOR, which each
# of them sets before it includes this file. Nothing here registers the
# emulator with the kernel, so every program of the build is started through
# qemu-user explicitly: CMake does it for the test binaries, and the tests do
# it for the programs they start themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)

# The cross C library and its loader live under this folder.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator's statically linked build (qemu-user-static): the runner's
# fault tests give it LD_PRELOAD naming a library of the build, meant for the
# build's loader, which the host's loader of a dynamically linked emulator
# would try to load into the emulator itself, complaining on standard error.
# -L names the folder where the build's loader and libraries are found.
find_program(CROSS_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CROSS_EMULATOR};-L;/usr/${CROSS_TRIPLET}")
