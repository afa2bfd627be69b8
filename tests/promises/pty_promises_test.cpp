// Promises about the terminal, kept by the real program in a real pty: the
// keys before the start and the key after the end, the pause under signals,
// every fatal signal, a second copy, the output flags and memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using sim::PtySession;

const std::string kProgram = QUORVANTELIS_BINARY;
const std::string kFull = "\xe2\x96\x88";
const char kTitlePrompt[] = "press any key to start...";

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

void NoCoreFiles() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

int FullCells(const sim::VtScreen& s) {
  int count = 0;
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) count += s.At(c, r).glyph == kFull;
  return count;
}

// The pty's own name, told by the child before the program starts, so that
// the test can open the terminal after the program has ended.
class TtyName {
 public:
  TtyName() {
    if (pipe(pipe_) != 0) throw std::runtime_error("pipe failed");
  }
  ~TtyName() {
    close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
  }
  std::function<void()> InChild() {
    return [this] {
      const char* name = ttyname(0);
      [[maybe_unused]] ssize_t ignored = write(pipe_[1], name, std::strlen(name));
      close(pipe_[1]);
    };
  }
  std::string Read() {
    close(pipe_[1]);
    pipe_[1] = -1;
    char name[256] = {};
    const ssize_t n = read(pipe_[0], name, sizeof name - 1);
    return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
  }

 private:
  int pipe_[2] = {-1, -1};
};

// What is waiting, unread, in the terminal's input.
std::string Unread(const std::string& tty) {
  const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return "(cannot open " + tty + ")";
  termios modes{};
  tcgetattr(fd, &modes);
  const termios before = modes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // a line not yet ended is waiting too
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &modes);
  std::string unread;
  char buffer[64];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<size_t>(n));
  tcsetattr(fd, TCSANOW, &before);
  close(fd);
  return unread;
}

TEST(Keys, KeysTypedBeforeTheStartStayWaiting) {
  PtySession pty;
  pty.Send("ab");  // before the program runs: the title takes a, b ends the run
  pty.Start(kProgram);
  EXPECT_EQ(pty.WaitExit(15'000), 0) << "the run did not end by itself after one block";
  EXPECT_NE(pty.Screen().RowText(1).find("GOODBYE"), std::string::npos);
}

TEST(Keys, TheKeyThatEndsTheRunIsLeftForTheShell) {
  PtySession pty;
  TtyName tty;
  pty.Start(kProgram, tty.InChild());
  const std::string name = tty.Read();
  ASSERT_TRUE(pty.WaitForText(kTitlePrompt, 5000)) << pty.Output();
  pty.Send("x");
  ASSERT_TRUE(pty.WaitFor([](const sim::VtScreen& s) { return FullCells(s) == 15; }, 5000));
  pty.Send("q");
  ASSERT_EQ(pty.WaitExit(10'000), 0);
  EXPECT_EQ(Unread(name), "q");
}

// A signal during a block's pause: the block stays its whole 2500 ms. The
// start key is sent before the block can be drawn, and the end is seen no
// sooner than it happens, so on any machine the program ends 2500 ms or
// more after that key; a pause that a signal ends lets it end right after
// the signal.
struct NamedSignal {
  int sig;
  const char* name;
};

void PrintTo(const NamedSignal& s, std::ostream* os) { *os << s.name; }

class SignalDuringABlock : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(SignalDuringABlock, DoesNotShortenItsPause) {
  const int sig = GetParam().sig;
  PtySession pty;
  pty.Start(kProgram, NoCoreFiles);
  ASSERT_TRUE(pty.WaitForText(kTitlePrompt, 5000)) << pty.Output();
  const long long sent = NowMs();
  pty.Send("x");
  ASSERT_TRUE(pty.WaitFor([](const sim::VtScreen& s) { return FullCells(s) == 15; }, 2000)) << "no block";
  pty.Send("q");  // ends the run after this block
  int signals = 0;
  int status = -1;
  while ((status = pty.WaitExit(20)) == -1 && NowMs() - sent < 10'000) {
    pty.Signal(sig);
    ++signals;
  }
  EXPECT_GE(NowMs() - sent, 2500) << signals << " signals";
  EXPECT_GT(signals, 10);
  EXPECT_EQ(status, sig == SIGINT ? 255 : 0) << "255: the interrupt, acted on after the pause";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringABlock,
                         ::testing::Values(NamedSignal{SIGINT, "SIGINT"}, NamedSignal{SIGCHLD, "SIGCHLD"},
                                           NamedSignal{SIGWINCH, "SIGWINCH"}, NamedSignal{SIGCONT, "SIGCONT"}),
                         [](const ::testing::TestParamInfo<NamedSignal>& info) { return info.param.name; });

// Every signal whose default action ends the process.
std::vector<int> FatalSignals() {
  std::vector<int> all = {SIGHUP,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                          SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
  return all;
}

TEST(Signals, EveryFatalSignalGivesTheTerminalBackThenEndsIt) {
  const std::vector<int> fatal = FatalSignals();
  // All at once: each program gets to its title while the others do.
  std::vector<std::unique_ptr<PtySession>> ptys;
  for (size_t i = 0; i < fatal.size(); ++i) {
    ptys.push_back(std::make_unique<PtySession>());
    ptys.back()->Start(kProgram, NoCoreFiles);
  }
  for (size_t i = 0; i < fatal.size(); ++i) {
    SCOPED_TRACE(strsignal(fatal[i]));
    PtySession& pty = *ptys[i];
    ASSERT_TRUE(pty.WaitForText(kTitlePrompt, 10'000)) << pty.Output();
    pty.Settle(20);
    pty.Signal(fatal[i]);
    EXPECT_EQ(pty.WaitExit(5000), 128 + fatal[i]) << "the shell sees the signal";
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "the terminal's modes are back";
  }
}

TEST(Signals, AFatalSignalIgnoredAtTheStartStaysIgnored) {
  for (int sig : {SIGUSR1, SIGPIPE, SIGRTMIN + 3}) {
    SCOPED_TRACE(sig);
    PtySession pty;
    pty.Start(kProgram, [sig] { signal(sig, SIG_IGN); });
    ASSERT_TRUE(pty.WaitForText(kTitlePrompt, 5000)) << pty.Output();
    pty.Signal(sig);
    EXPECT_EQ(pty.WaitExit(300), -1) << "it goes on";
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.WaitExit(5000), 128 + SIGTERM);
  }
}

}  // namespace
