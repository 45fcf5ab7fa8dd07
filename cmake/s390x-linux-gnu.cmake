# 64-bit IBM Z (s390x), cross-compiled with Debian's g++-s390x-linux-gnu:
# the build whose processor stores the high byte of a number first. Nothing
# here registers the emulator with the kernel, so every s390x program is
# started through qemu-user explicitly: CMake does it for the test binaries,
# and the tests do it for the programs they start themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# The cross C library and its loader live under this folder.
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator's statically linked build (qemu-user-static): the runner's
# fault tests give it LD_PRELOAD naming an s390x library, meant for the s390x
# loader, which the host's loader of a dynamically linked emulator would try
# to load into the emulator itself, complaining on standard error. -L names
# the folder where the s390x loader and libraries are found.
find_program(QEMU_S390X qemu-s390x-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_S390X};-L;/usr/s390x-linux-gnu")
