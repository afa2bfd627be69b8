# The libraries the tests need: GoogleTest and libvterm (through pkg-config).
# Missing ones leave the tests out with a message; they never stop the
# configure. Sets QUORVANTELIS_TEST_LIBRARIES_FOUND.
#
# QUORVANTELIS_GTEST_SOURCE_DIR builds GoogleTest from its sources with this
# build's compiler and C++ library, for a build whose C++ library is not the
# one the installed GoogleTest was built with (clang with libc++).
set(QUORVANTELIS_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest's sources, to build it here (empty: the installed one)")

set(missing "")
if(QUORVANTELIS_GTEST_SOURCE_DIR)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVANTELIS_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  # Its own package file first (GTest::gtest_main); CMake's module then.
  find_package(GTest CONFIG QUIET)
  if(NOT GTest_FOUND)
    find_package(GTest QUIET)
  endif()
endif()
if(NOT TARGET GTest::gtest_main)
  list(APPEND missing "GoogleTest (libgtest-dev)")
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
if(NOT TARGET PkgConfig::VTERM)
  list(APPEND missing "pkg-config and libvterm (pkg-config, libvterm-dev)")
endif()

if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(STATUS "Tests left out: not found: ${missing}. `make test` installs them on Debian and Ubuntu.")
  set(QUORVANTELIS_TEST_LIBRARIES_FOUND OFF)
else()
  set(QUORVANTELIS_TEST_LIBRARIES_FOUND ON)
endif()
