// Promises about the terminal, kept by the real program in a real pty: the
// keys before the start and the key after the end, the pause under signals,
// every fatal signal, a second copy, the output flags and memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;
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
  pty.TypeBeforeStart("ab");  // the title takes a, b ends the run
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
  ASSERT_TRUE(pty.WaitFor([](const sim::VtScreen& s) { return FullCells(s) == 15; }, 5000)) << "no block";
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
  std::vector<int> all = {SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,   SIGSEGV,
                          SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGSYS, SIGXFSZ, SIGVTALRM, SIGPROF};
#ifdef __linux__
  for (int sig : {SIGIO, SIGPWR, SIGSTKFLT}) all.push_back(sig);
#endif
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

// The program in the background, as a job whose shell has taken the terminal
// back and set TOSTOP, so that writing to the terminal or setting its modes
// would stop it. A fatal signal there must still give the modes back: no
// stop may come between the end and the give-back.
TEST(Signals, AFatalSignalInTheBackgroundStillGivesTheModesBack) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  tcgetattr(slave, &before);
  int told[2], go[2];
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t leader = fork();
  if (leader == 0) {
    // A shell in miniature: starts the job in the foreground, takes the
    // terminal back when told, and ends as its job ended.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master);
      NoCoreFiles();
      execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    [[maybe_unused]] ssize_t ignored = write(told[1], &job, sizeof job);
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(126);
    tcsetpgrp(slave, getpgrp());
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_lflag |= TOSTOP;
    tcsetattr(slave, TCSANOW, &modes);
    ignored = write(told[1], &job, sizeof job);
    int raw = 0;
    while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw));
  }
  pid_t job = -1;
  ASSERT_EQ(read(told[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  std::string output;
  auto pump = [&](int ms) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  };
  const long long start = NowMs();
  while (output.find(kTitlePrompt) == std::string::npos && NowMs() - start < 5000) pump(50);
  ASSERT_NE(output.find(kTitlePrompt), std::string::npos) << output;
  ASSERT_EQ(write(go[1], "g", 1), 1);
  ASSERT_EQ(read(told[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  kill(job, SIGTERM);
  int raw = 0, status = -1;
  const long long sent = NowMs();
  while (NowMs() - sent < 5000) {
    if (waitpid(leader, &raw, WNOHANG) == leader) {
      status = WEXITSTATUS(raw);
      break;
    }
    pump(20);
  }
  termios after{};
  tcgetattr(slave, &after);
  if (status < 0) {
    kill(job, SIGKILL);
    kill(leader, SIGKILL);
    waitpid(leader, nullptr, 0);
  }
  for (int fd : {master, slave, told[0], told[1], go[0], go[1]}) close(fd);
  EXPECT_EQ(status, 128 + SIGTERM) << "it did not end of the signal (stopped instead?)";
  EXPECT_TRUE(sim::SameModes(after, before)) << "the terminal's modes are back";
}

// A second copy started on a terminal the first one has: with the first
// one's modes saved as the user's, both would end cleanly and leave the
// terminal raw. The second refuses to start, in one line.
TEST(Terminal, ASecondCopyOnTheSameTerminalDoesNotStart) {
  // A fresh directory of the test's own for the script and what the second copy says.
  const fs::path dir = fs::temp_directory_path() / ("quorvantelis-two-copies-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "two-copies";
  const fs::path errorsFile = dir / "second.err";
  // The second copy starts once the first has the terminal in its modes.
  std::ofstream(script) << "#!/bin/sh\n"
                           "\"$GAME\" &\n"
                           "first=$!\n"
                           "until stty -a | grep -q -- -icanon; do sleep 0.05; done\n"
                           "\"$GAME\" 2>second.err || echo \"second: $?\"\n"
                           "wait $first\n"
                           "echo \"first: $?\"\n";
  fs::permissions(script, fs::perms::owner_all);
  PtySession pty;
  pty.Start(script, [&dir] {
    setenv("GAME", kProgram.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(125);
  });
  // Looked for in what was written, not on the screen: the first copy's
  // title may clear the line as soon as it is written.
  const bool refused =
      pty.WaitFor([&pty](const sim::VtScreen&) { return pty.Output().find("second: 1") != std::string::npos; }, 10'000);
  const std::string errors = [&errorsFile] {
    std::ifstream in(errorsFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_TRUE(refused) << pty.Output();
  EXPECT_EQ(errors.rfind("quorvantelis: the terminal is in use by another copy", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line";
  if (refused) {
    // The first goes on as if alone.
    pty.Send("x");
    EXPECT_TRUE(pty.WaitFor([](const sim::VtScreen& s) { return FullCells(s) == 15; }, 5000));
    pty.Send("q");
    EXPECT_TRUE(pty.WaitForText("first: 0", 10'000));
  }
  EXPECT_EQ(pty.WaitExit(5000), 0);
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "the user's modes are back";
  fs::remove_all(dir);
}

// Output flags the user may have on, each of which would rewrite what the
// program sends: the screen must come out as it does without them.
TEST(Terminal, OutputFlagsOfTheUsersModesRewriteNothing) {
  auto title = [](tcflag_t flags) {
    auto pty = std::make_unique<PtySession>();
    pty->Start(kProgram, [flags] {
      termios modes{};
      tcgetattr(0, &modes);
      modes.c_oflag |= OPOST | flags;
      tcsetattr(0, TCSANOW, &modes);
    });
    pty->WaitForText(kTitlePrompt, 3000);
    pty->Settle(100);
    return pty;
  };
  const auto plain = title(0);
  ASSERT_TRUE(plain->WaitForText(kTitlePrompt, 0));
  struct Case {
    const char* name;
    tcflag_t flags;
  };
  // (ONLCR is on in every pty test; ONOCR and ONLRET change no byte the title sends.)
  for (const Case& c : {Case{"OLCUC", OLCUC}, Case{"OCRNL", OCRNL}}) {
    SCOPED_TRACE(c.name);
    const auto pty = title(c.flags);
    int differ = 0;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) differ += !(pty->Screen().At(col, r) == plain->Screen().At(col, r));
    EXPECT_EQ(differ, 0) << "cells that differ; row 21: " << pty->Screen().RowText(21);
    EXPECT_EQ(pty->Screen().CursorColumn(), plain->Screen().CursorColumn());
    EXPECT_EQ(pty->Screen().CursorRow(), plain->Screen().CursorRow());
    pty->Signal(SIGTERM);
    EXPECT_EQ(pty->WaitExit(5000), 128 + SIGTERM);
  }
  plain->Signal(SIGTERM);
}

// Memory that runs out at the start (a small data limit): the program runs,
// or it says so in one line and ends with status 1, leaving the terminal as
// it was; or it cannot even be loaded. It never dies of it.
TEST(Memory, RunningOutAtTheStartEndsInOneLine) {
#ifdef QUORVANTELIS_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory does not fit such limits";
#endif
  int refusals = 0;
  for (rlim_t kib = 150; kib <= 600; kib += 50) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    PtySession pty;
    pty.Start(kProgram, [kib] {
      NoCoreFiles();
      const rlimit data{kib * 1024, kib * 1024};
      setrlimit(RLIMIT_DATA, &data);
    });
    int status = -1;
    bool runs = false;
    for (const long long end = NowMs() + 3000; status == -1 && !runs && NowMs() < end;) {
      status = pty.WaitExit(20);
      runs = pty.WaitForText(kTitlePrompt, 0);
    }
    if (runs) {
      pty.Signal(SIGTERM);
      EXPECT_EQ(pty.WaitExit(5000), 128 + SIGTERM);
      continue;
    }
    if (status == 127) continue;  // the loader could not load it
    EXPECT_EQ(status, 1) << pty.Output();
    EXPECT_EQ(pty.Output(), "quorvantelis: out of memory\r\n");
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
    ++refusals;
  }
  EXPECT_GT(refusals, 0) << "no limit was small enough to hit the start";
}

}  // namespace
