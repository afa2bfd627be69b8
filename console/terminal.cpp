// The console on the controlling terminal of a POSIX system.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

constexpr char kResetColors[] = "\x1b[0m";

// What the signal handlers need. Set once at the start; they only read it.
volatile sig_atomic_t gInterrupt = 0;
int gTty = -1;
int gWakeWrite = -1;  // the handlers wake a waiting poll() through this pipe
termios gSaved{};
volatile sig_atomic_t gModesTaken = 0;

// Puts the terminal's modes back and resets its colours for whoever comes
// next. Async-signal-safe: the handlers of fatal signals call it too.
void GiveBack() {
  if (!gModesTaken) return;
  gModesTaken = 0;
  [[maybe_unused]] ssize_t ignored = write(gTty, kResetColors, sizeof kResetColors - 1);
  tcsetattr(gTty, TCSADRAIN, &gSaved);
}

void OnInterrupt(int) {
  const int saved = errno;
  gInterrupt = 1;
  [[maybe_unused]] ssize_t ignored = write(gWakeWrite, "i", 1);
  errno = saved;
}

// A signal that ends the process: give the terminal back, then die of it, so
// that the shell sees how the program ended.
void OnFatal(int sig) {
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

[[noreturn]] void CannotStart(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CannotStart(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("quorvantelis: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(kExitCannotStart);
}

termios ConsoleModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // keys are read, not shown
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHONL);  // not even Enter
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // key by key, not line by line
  modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl-V and Ctrl-O are keys too
  modes.c_lflag |= ISIG;                            // the interrupt key raises SIGINT
  modes.c_lflag |= NOFLSH;                          // ...without throwing away output being drawn
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);  // Ctrl-S and Ctrl-Q are keys
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);         // Enter stays 13
  modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);  // and Ctrl-J stays 10
  modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);        // all eight bits of a byte
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | PARMRK);
  modes.c_iflag |= BRKINT;  // a break on the line interrupts as the key does
  // Output processing stays as it was: the renderer never relies on it.
  modes.c_cc[VINTR] = 0x1c;  // Ctrl-\ stands in for Ctrl-Break; Ctrl-C is an ordinary key
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

class Terminal final : public Platform {
 public:
  Terminal(int tty, int wakeRead) : tty_(tty), wakeRead_(wakeRead) {}

  TerminalTraits Traits() const override {
    TerminalTraits traits;
    const tcflag_t out = gSaved.c_oflag;
    traits.carriageReturn = (out & OPOST) == 0 || (out & (OCRNL | ONOCR)) == 0;
    return traits;
  }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(tty_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd wait{tty_, POLLOUT, 0};
        poll(&wait, 1, -1);
      } else if (n < 0 && errno != EINTR) {
        return false;
      }
    }
    while (tcdrain(tty_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  bool InputWaiting() override {
    pollfd fd{tty_, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  int ReadByte() override {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(tty_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      return -1;  // end of file or an error: the terminal is gone
    }
  }

  void DiscardInput() override { tcflush(tty_, TCIFLUSH); }

  Nanos Now() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanos{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
  }

  Wake Wait(Nanos deadline, bool forInput) override {
    if (!forInput) {
      // An absolute deadline: a signal that breaks the sleep does not move it.
      const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                        static_cast<long>(deadline % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
      }
      return Wake::Deadline;
    }
    for (;;) {
      DrainWakes();
      if (gInterrupt) return Wake::Interrupt;
      int timeout = -1;
      if (deadline != kForever) {
        const Nanos left = deadline - Now();
        if (left <= 0) return Wake::Deadline;
        timeout = static_cast<int>((left + 999'999) / 1'000'000);
      }
      pollfd fds[2] = {{tty_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
      const int n = poll(fds, 2, timeout);
      if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return Wake::Input;
    }
  }

  bool InterruptNoticed() override { return gInterrupt != 0; }

  [[noreturn]] void Exit(int status) override {
    GiveBack();
    std::exit(status);
  }

 private:
  void DrainWakes() {
    char buffer[64];
    while (read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
  }

  int tty_;
  int wakeRead_;
};

}  // namespace

Platform* OpenTerminal() {
  // The console works on the terminal itself: redirecting standard input or
  // output changes nothing.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) CannotStart("no terminal to run in (/dev/tty: %s)", std::strerror(errno));
  winsize size{};
  if (ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < 80 || size.ws_row < 25)) {
    CannotStart("the terminal is %u x %u; it needs at least 80 x 25", size.ws_col, size.ws_row);
  }
  termios modes{};
  if (tcgetattr(tty, &modes) != 0) CannotStart("cannot read the terminal's modes: %s", std::strerror(errno));
  int wake[2];
  if (pipe(wake) != 0) CannotStart("cannot make a pipe: %s", std::strerror(errno));
  for (int fd : wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gTty = tty;
  gWakeWrite = wake[1];
  gSaved = modes;

  Handle(SIGINT, OnInterrupt);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    Handle(sig, OnFatal);

  // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
  const termios ours = ConsoleModes(modes);
  if (tcsetattr(tty, TCSANOW, &ours) != 0) CannotStart("cannot set the terminal's modes: %s", std::strerror(errno));
  gModesTaken = 1;
  static Terminal terminal(tty, wake[0]);
  return &terminal;
}

}  // namespace console
