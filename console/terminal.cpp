// The console on the controlling terminal of a POSIX system.
#include "console/terminal.h"

#include "console/write_all.h"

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
volatile sig_atomic_t gRepaint = 0;
int gTty = -1;
int gWakeWrite = -1;  // the handlers wake a waiting poll() through this pipe
termios gSaved{};
termios gOurs{};
volatile sig_atomic_t gModesTaken = 0;

void Handle(int sig, void (*handler)(int));

void WakeUp() { [[maybe_unused]] ssize_t ignored = write(gWakeWrite, "w", 1); }

// The screen must be painted again: the next key wait or pause wakes to do it.
void AskForRepaint() {
  gRepaint = 1;
  WakeUp();
}

// Puts the terminal's own modes back and resets its colours for whoever comes
// next. Async-signal-safe, for the handlers too. The colour reset must not
// hang on a terminal that takes no output: it is written without waiting.
void RestoreModes() {
  const int flags = fcntl(gTty, F_GETFL);
  fcntl(gTty, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] ssize_t ignored = write(gTty, kResetColors, sizeof kResetColors - 1);
  fcntl(gTty, F_SETFL, flags);
  tcsetattr(gTty, TCSANOW, &gSaved);
}

void GiveBack() {
  if (!gModesTaken) return;
  gModesTaken = 0;
  RestoreModes();
}

void OnInterrupt(int) {
  const int saved = errno;
  gInterrupt = 1;
  WakeUp();
  errno = saved;
}

// A signal that ends the process: give the terminal back, then die of it, so
// that the shell sees how the program ended.
void OnFatal(int sig) {
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered as the handler returns
}

// Stopped (by the shell or from outside): the terminal gets its modes back
// while we are away, and ours again, with a full repaint, when we go on.
void OnStop(int sig) {
  const int saved = errno;
  if (gModesTaken) RestoreModes();
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);  // stops here until SIGCONT
  Handle(sig, OnStop);
  if (gModesTaken) tcsetattr(gTty, TCSANOW, &gOurs);
  AskForRepaint();
  errno = saved;
}

// Going on after a stop we did not see coming (SIGSTOP).
void OnContinue(int) {
  const int saved = errno;
  if (gModesTaken) tcsetattr(gTty, TCSANOW, &gOurs);
  AskForRepaint();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  AskForRepaint();
  errno = saved;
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
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);           // keys are read, not shown
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHONL);         // not even Enter
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);         // key by key, not line by line
  modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);         // Ctrl-V and Ctrl-O are keys too
  modes.c_lflag |= ISIG;                                   // the interrupt key raises SIGINT
  modes.c_lflag |= NOFLSH;                                 // ...without throwing away output being drawn
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);   // Ctrl-S and Ctrl-Q are keys
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);          // Enter stays 13
  modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);  // and Ctrl-J stays 10
  modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);         // all eight bits of a byte
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | PARMRK);
  modes.c_iflag |= BRKINT;  // a break on the line interrupts as the key does
  // Output processing stays on (tab and delay settings are the user's), but
  // carriage return and line feed reach the terminal as they are: the
  // renderer moves the cursor with them.
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);          // no carriage return added to a line feed
  modes.c_oflag &= ~static_cast<tcflag_t>(OCRNL | ONOCR);  // carriage return left as it is
  modes.c_cc[VINTR] = 0x1c;                                // Ctrl-\ stands in for Ctrl-Break; Ctrl-C is an ordinary key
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
    const tcflag_t out = gOurs.c_oflag;
    traits.carriageReturn = (out & OPOST) == 0 || (out & (OCRNL | ONOCR)) == 0;
    traits.lineFeed = (out & OPOST) == 0 || (out & ONLCR) == 0;
    return traits;
  }

  bool Write(std::string_view bytes) override {
    if (!WriteAll(tty_, bytes)) return false;
    // On the screen before the statement ends, not only in the kernel's queue.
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
      const timespec at{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        if (gRepaint) return Wake::Repaint;
      }
      return Wake::Deadline;
    }
    for (;;) {
      DrainWakes();
      if (gInterrupt) return Wake::Interrupt;
      if (gRepaint) return Wake::Repaint;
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

  TerminalSize Size() override {
    winsize size{};
    if (ioctl(tty_, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_col, size.ws_row};
  }

  bool TakeRepaint() override {
    if (!gRepaint) return false;
    gRepaint = 0;
    return true;
  }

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

  gOurs = ConsoleModes(modes);

  Handle(SIGINT, OnInterrupt);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGXCPU}) {
    // A signal ignored by whoever started us (nohup, say) stays ignored.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    Handle(sig, OnFatal);
  }
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(sig, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);

  // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
  if (tcsetattr(tty, TCSANOW, &gOurs) != 0) CannotStart("cannot set the terminal's modes: %s", std::strerror(errno));
  gModesTaken = 1;
  static Terminal terminal(tty, wake[0]);
  return &terminal;
}

}  // namespace console
