# How the POSIX console waits (waits.cpp), from what the system has.
# Each call the system may lack is checked, and its fallback taken where it is
# missing; QUORVANTELIS_FORCE_FALLBACKS takes every fallback, so that the paths
# of macOS and the BSDs are built and tested on any system.
include(CheckCXXSymbolExists)

option(QUORVANTELIS_FORCE_FALLBACKS
  "Take every fallback of the POSIX console (select(), nanosleep()) even where the system has better" OFF)

# The pause: clock_nanosleep() toward an absolute monotonic deadline, else
# nanosleep() in steps toward it (macOS has no clock_nanosleep).
check_cxx_symbol_exists(clock_nanosleep time.h QUORVANTELIS_HAVE_CLOCK_NANOSLEEP)

# The terminal: poll(), else select(). Whether poll() takes a terminal cannot
# be seen at configure time (there is no terminal then), so it goes by the
# system: macOS's poll() answers POLLNVAL for every device.
check_cxx_symbol_exists(poll poll.h QUORVANTELIS_HAVE_POLL)
if(APPLE OR NOT QUORVANTELIS_HAVE_POLL)
  set(poll_serves OFF)
else()
  set(poll_serves ON)
endif()
option(QUORVANTELIS_POLL_TERMINAL "Wait on the terminal with poll() rather than select()" ${poll_serves})

if(QUORVANTELIS_FORCE_FALLBACKS OR NOT QUORVANTELIS_HAVE_CLOCK_NANOSLEEP)
  set(QUORVANTELIS_SLEEP_WITH_NANOSLEEP 1)
else()
  set(QUORVANTELIS_SLEEP_WITH_NANOSLEEP 0)
endif()
if(QUORVANTELIS_FORCE_FALLBACKS OR NOT QUORVANTELIS_POLL_TERMINAL)
  set(QUORVANTELIS_WAIT_WITH_SELECT 1)
else()
  set(QUORVANTELIS_WAIT_WITH_SELECT 0)
endif()
if(QUORVANTELIS_WAIT_WITH_SELECT)
  set(waits_with select)
else()
  set(waits_with poll)
endif()
if(QUORVANTELIS_SLEEP_WITH_NANOSLEEP)
  set(sleeps_with nanosleep)
else()
  set(sleeps_with clock_nanosleep)
endif()
message(STATUS "Console: waits on the terminal with ${waits_with}(), sleeps with ${sleeps_with}()")

set_source_files_properties(waits.cpp PROPERTIES COMPILE_DEFINITIONS
  "QUORVANTELIS_WAIT_WITH_SELECT=${QUORVANTELIS_WAIT_WITH_SELECT};QUORVANTELIS_SLEEP_WITH_NANOSLEEP=${QUORVANTELIS_SLEEP_WITH_NANOSLEEP}")
