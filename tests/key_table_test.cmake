# A back end's key table tested on the host's own build, where that back end
# is not built: it needs GoogleTest alone, no browser, no Windows, no libvterm.
function(quorvantelis_key_table_test name test_source table_source)
  # The build's own GoogleTest where it has one (built with its C++ library).
  if(NOT TARGET GTest::gtest_main)
    find_package(GTest QUIET)
  endif()
  if(NOT TARGET GTest::gtest_main)
    return()
  endif()
  include(GoogleTest)
  add_executable(${name} ${test_source} ${table_source})
  target_link_libraries(${name} PRIVATE console GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()
