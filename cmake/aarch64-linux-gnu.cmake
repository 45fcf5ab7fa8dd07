# 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu. Nothing
# here registers the emulator with the kernel, so every ARM program is
# started through qemu-user explicitly: CMake does it for the test binaries,
# and the tests do it for the programs they start themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross C library and its loader live under this folder.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator's statically linked build (qemu-user-static): the runner's
# fault tests give it LD_PRELOAD naming an ARM library, meant for the ARM
# loader, which the host's loader of a dynamically linked emulator would try
# to load into the emulator itself, complaining on standard error. -L names
# the folder where the ARM loader and libraries are found.
find_program(QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64};-L;/usr/aarch64-linux-gnu")
