// The console's waits, on whichever calls the build chose (poll() or
// select(), clock_nanosleep() or nanosleep()): on a real pseudo-terminal, on
// the real clock (lower bounds only), with signals breaking in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include "console/posix/waits.h"

namespace {

using console::MonotonicNow;
using console::Nanos;

constexpr Nanos kMs = 1'000'000;

// A terminal whose other end the test holds: bytes written to the master
// arrive at the slave, as keys arrive at the program's tty.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

// SIGALRM every periodMs, first after firstMs, with a handler that breaks into
// the waits (no SA_RESTART) and counts; off again at the end of the scope.
volatile sig_atomic_t gAlarms = 0;
volatile sig_atomic_t gAlarmWriteFd = -1;  // the second alarm writes a byte here

void OnAlarm(int) {
  gAlarms = gAlarms + 1;
  if (gAlarms == 2 && gAlarmWriteFd >= 0) [[maybe_unused]]
    ssize_t n = write(gAlarmWriteFd, "a", 1);
}

struct Alarms {
  Alarms(int firstMs, int periodMs) {
    gAlarms = 0;
    struct sigaction action = {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    const itimerval every{{0, periodMs * 1000}, {0, firstMs * 1000}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~Alarms() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    signal(SIGALRM, SIG_IGN);
    gAlarmWriteFd = -1;
  }
};

TEST(Waits, TheSleepReachesItsDeadlineThoughSignalsBreakInAndEachIsTold) {
  Alarms alarms(3, 7);
  const Nanos deadline = MonotonicNow() + 80 * kMs;
  int broken = 0;
  while (!console::SleepToward(deadline)) ++broken;
  const Nanos woke = MonotonicNow();
  EXPECT_GE(woke, deadline) << (deadline - woke) / kMs << " ms early";
  // Told of each signal, so that a resize can repaint in the middle of a pause.
  EXPECT_GT(broken, 0);
}

TEST(Waits, ATerminalIsReadableWhenAByteHasComeOrItHungUp) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
  Pipe other;
  const int fds[] = {other.fds[0], pty.slave};

  EXPECT_EQ(console::WaitReadable(fds, 0), 0u) << "nothing has come";
  const Nanos start = MonotonicNow();
  EXPECT_EQ(console::WaitReadable(fds, 30), 0u) << "nothing has come";
  EXPECT_GE(MonotonicNow() - start, 30 * kMs) << "the wait ended before its time";

  // Long enough for the byte to cross the pty; a wait that misses it ends
  // with nothing after that.
  constexpr int kCrossingMs = 5000;
  ASSERT_EQ(write(pty.master, "k", 1), 1);
  EXPECT_EQ(console::WaitReadable(fds, kCrossingMs), 2u) << "a key on the terminal, the pipe empty";
  ASSERT_EQ(write(other.fds[1], "w", 1), 1);
  EXPECT_EQ(console::WaitReadable(fds, 0), 3u) << "both";

  char byte = 0;
  ASSERT_EQ(read(pty.slave, &byte, 1), 1);
  EXPECT_EQ(console::WaitReadable(fds, 0), 1u) << "the key taken, the pipe's byte left";

  close(pty.master);
  pty.master = -1;
  const int tty[] = {pty.slave};
  EXPECT_EQ(console::WaitReadable(tty, kCrossingMs), 1u) << "the terminal hung up: the read that follows tells";
}

TEST(Waits, ASignalEndsAWaitWithoutLimit) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
  Pipe other;
  const int fds[] = {other.fds[0], pty.slave};
  // The second alarm makes the pipe readable: a wait that slept through the
  // first signal would come back with it instead of with nothing.
  gAlarmWriteFd = other.fds[1];
  Alarms alarms(20, 300);
  EXPECT_EQ(console::WaitReadable(fds, -1), 0u);
  EXPECT_EQ(gAlarms, 1);
}

}  // namespace
