# 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu and run
# under qemu-user (cross-under-qemu.cmake).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-under-qemu.cmake)
