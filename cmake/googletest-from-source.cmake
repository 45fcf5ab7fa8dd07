# GoogleTest compiled from Debian's sources (the googletest package, which
# the system's libgtest-dev comes with) by this build's own compiler, for
# builds whose machine is not the host's: the system's library is built for
# the host alone. Its own build names the targets as find_package does
# (GTest::gtest, GTest::gtest_main).
if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${GTEST_SOURCE_DIR} (Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# It is built with its own flags: this project's warnings (and -Werror with
# WERROR) are for this project's code. GCC's -Wrestrict, on by default, warns
# about a copy inside GoogleTest's own gtest.cc (in UrlEncode, through
# std::string) that the 32-bit x86 and ARM builds inline: GCC cannot rule out
# an overlap there that the code's lengths never allow. It is turned off for
# GoogleTest's sources alone, so that a warning in these builds is one about
# this project's code.
set_target_properties(gtest gtest_main PROPERTIES
                      COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>")
