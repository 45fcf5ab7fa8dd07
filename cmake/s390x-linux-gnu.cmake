# 64-bit IBM Z (s390x), cross-compiled with Debian's g++-s390x-linux-gnu and
# run under qemu-user (cross-under-qemu.cmake): the build whose processor
# stores the high byte of a number first.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-under-qemu.cmake)
