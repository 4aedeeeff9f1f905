# GoogleTest compiled inside the build tree from its sources, for targets it
# is not installed for. Gives the same target names as find_package(GTest).
set(INSTALL_GTEST OFF)
set(BUILD_GMOCK ON)
add_subdirectory(${DRUMS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::GTest)
  add_library(GTest::GTest ALIAS gtest)
  add_library(GTest::Main ALIAS gtest_main)
endif()
# GCC 12 reports a false overlap inside GoogleTest's own string code at -O2
# (clang, which the aarch64 build uses, has no such warning).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
