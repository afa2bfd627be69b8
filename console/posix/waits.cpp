/*
 * Reads the monotonic clock, sleeps toward a point on it, and waits for descriptors to give or
 * take bytes. Two build switches each pick one of two bodies behind the same signatures. No state
 * is kept between calls, and the waits do not check their descriptors, so CanWaitOn() has to
 * accept each one first.
 */
#include "console/posix/waits.h"

#include <poll.h>
#include <sys/select.h>
#include <time.h>

#include <cerrno>

// Set by the build: 1 where the fallback is taken.
#ifndef QUORVANTELIS_WAIT_WITH_SELECT
#define QUORVANTELIS_WAIT_WITH_SELECT 0
#endif
#ifndef QUORVANTELIS_SLEEP_WITH_NANOSLEEP
#define QUORVANTELIS_SLEEP_WITH_NANOSLEEP 0
#endif

namespace console {
namespace {

constexpr Nanos kSecond = 1'000'000'000;

// 2'500'000'000 becomes {2, 500'000'000}; a negative value can give a negative tv_nsec, which the
// sleeps refuse.
timespec TimespecOf(Nanos nanos) { return {static_cast<time_t>(nanos / kSecond), static_cast<long>(nanos % kSecond)}; }

}  // namespace

Nanos MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos{now.tv_sec} * kSecond + now.tv_nsec;
}

#if QUORVANTELIS_SLEEP_WITH_NANOSLEEP

// What is left is measured anew on the monotonic clock before every step:
// nanosleep() may count on another clock, and a step may end short.
bool SleepToward(Nanos deadline) {
  for (;;) {
    const Nanos left = deadline - MonotonicNow();
    if (left <= 0) return true;
    const timespec step = TimespecOf(left);
    if (nanosleep(&step, nullptr) != 0) {
      if (errno == EINTR) return false;
      return true;  // an argument it refuses: as clock_nanosleep() below
    }
  }
}

#else

bool SleepToward(Nanos deadline) {
  const timespec at = TimespecOf(deadline);
  // The error comes back as the result, not in errno; anything but EINTR gives true, so a refused
  // argument is not retried.
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != EINTR;
}

#endif

#if QUORVANTELIS_WAIT_WITH_SELECT

bool CanWaitOn(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

unsigned WaitReadable(std::span<const int> fds, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  int highest = -1;
  for (size_t i = 0; i < fds.size() && i < kMostWaited; ++i) {
    FD_SET(fds[i], &readable);
    if (fds[i] > highest) highest = fds[i];
  }
  timeval timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>(timeoutMs % 1000 * 1000)};
  // Timeout, signal and error all give 0; after a failure the set's contents are unspecified and
  // must not be read.
  if (select(highest + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &timeout) <= 0) return 0;
  unsigned ready = 0;
  for (size_t i = 0; i < fds.size() && i < kMostWaited; ++i) {
    if (FD_ISSET(fds[i], &readable)) ready |= 1u << i;
  }
  return ready;
}

bool WaitWritable(int fd) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  return select(fd + 1, nullptr, &writable, nullptr, nullptr) >= 0 || errno == EINTR;
}

#else

bool CanWaitOn(int fd) { return fd >= 0; }

unsigned WaitReadable(std::span<const int> fds, int timeoutMs) {
  pollfd waited[kMostWaited];
  nfds_t count = 0;
  for (; count < fds.size() && count < kMostWaited; ++count) waited[count] = {fds[count], POLLIN, 0};
  if (poll(waited, count, timeoutMs) <= 0) return 0;
  unsigned ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    // A hang-up or error counts as ready, so the read that follows meets it; POLLNVAL alone sets
    // no bit.
    if ((waited[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ready |= 1u << i;
  }
  return ready;
}

bool WaitWritable(int fd) {
  pollfd waited{fd, POLLOUT, 0};
  // A poll() broken by a signal gives true, and the caller's next write decides.
  return !(poll(&waited, 1, -1) > 0 && (waited.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
}

#endif

}  // namespace console
