// Waiting on descriptors and on the clock with what the system has.
//
// Descriptors are waited on with poll(), or with select() where poll() cannot
// serve: macOS's poll() takes no devices (on a terminal it answers POLLNVAL
// at once), so a key wait there would spin. The pause sleeps with
// clock_nanosleep() toward an absolute monotonic deadline, or, where that is
// missing (macOS), with nanosleep() in steps toward the same deadline. The
// build picks each (waits.cmake).
#pragma once

#include <span>

#include "console/platform.h"

namespace console {

// The monotonic clock now.
Nanos MonotonicNow();

// Sleeps until the monotonic clock reaches deadline, and says true; or says
// false as soon as a signal has come (the caller sees to it, then sleeps on).
bool SleepToward(Nanos deadline);

// Waits until one of fds has a byte to read or has hung up, until timeoutMs
// have passed (-1: no limit; 0: only looks), or until a signal comes. Bit i
// of the result is set when fds[i] is ready. At most kMostWaited descriptors.
inline constexpr int kMostWaited = 4;
unsigned WaitReadable(std::span<const int> fds, int timeoutMs);

// Waits until fd takes more output (or a signal comes); false when it never
// will. Where select() serves, a hung-up descriptor counts as taking output:
// the write that follows fails.
bool WaitWritable(int fd);

// fd is one this file can wait on (select() takes only those below FD_SETSIZE).
bool CanWaitOn(int fd);

}  // namespace console
