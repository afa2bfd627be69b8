// Whole writes through a descriptor that takes them in pieces, with signals
// breaking in, as a slow terminal does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "console/posix/write_all.h"

namespace {

void OnAlarm(int) {}

struct Case {
  const char* name;
  bool nonBlocking;
  bool signals;
};

TEST(WriteAll, EveryByteArrivesThroughPartialWritesAndInterruptions) {
  signal(SIGPIPE, SIG_IGN);
  // No SA_RESTART: the signals break into write() as they may on a terminal.
  struct sigaction alarm {};
  alarm.sa_handler = OnAlarm;
  sigaction(SIGALRM, &alarm, nullptr);
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  for (const Case& c : {Case{"blocking", false, false}, Case{"non-blocking", true, false},
                        Case{"blocking, signals", false, true}, Case{"non-blocking, signals", true, true}}) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    if (c.nonBlocking) fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::string received;
    std::thread reader([&] {
      // The signals are for the writer: this thread takes none of them.
      sigset_t alarms;
      sigemptyset(&alarms);
      sigaddset(&alarms, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarms, nullptr);
      char buffer[333];  // small reads keep the pipe full most of the time
      for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
      }
    });
    itimerval every{{0, 200}, {0, 200}};
    if (c.signals) setitimer(ITIMER_REAL, &every, nullptr);
    const bool ok = console::WriteAll(fds[1], data);
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes, or out of order";
  }
}

TEST(WriteAll, FailsWhenNobodyReads) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_FALSE(console::WriteAll(fds[1], "lost"));
  close(fds[1]);
}

}  // namespace
