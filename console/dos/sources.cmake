# The DOS back end's sources, for the program's build and for the tests'
# console probe.
set(QUORVANTELIS_DOS_SOURCES break_key.cpp pc_clock.cpp platform.cpp runtime.cpp start.cpp)
list(TRANSFORM QUORVANTELIS_DOS_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
