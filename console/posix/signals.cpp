#include "console/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace console {

SignalShared gSignals;

namespace {

constexpr char kResetColors[] = "\x1b[0m";

void Handle(int sig, void (*handler)(int));

void WakeUp() { [[maybe_unused]] ssize_t ignored = write(gSignals.wakeWrite, "w", 1); }

// The screen must be painted again: the next key wait or pause wakes to do it.
void AskForRepaint() {
  gSignals.repaint = 1;
  WakeUp();
}

// Puts the terminal's own modes back and resets its colours for whoever comes
// next. Async-signal-safe. The colour reset must not hang on a terminal that
// takes no output: it is written without waiting.
void RestoreModes() {
  const int tty = gSignals.tty;
  const int flags = fcntl(tty, F_GETFL);
  fcntl(tty, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] ssize_t ignored = write(tty, kResetColors, sizeof kResetColors - 1);
  fcntl(tty, F_SETFL, flags);
  tcsetattr(tty, TCSANOW, &gSignals.saved);
}

void OnInterrupt(int) {
  const int saved = errno;
  gSignals.interrupt = 1;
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
  if (gSignals.modesTaken) RestoreModes();
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);  // stops here until SIGCONT
  Handle(sig, OnStop);
  if (gSignals.modesTaken) tcsetattr(gSignals.tty, TCSANOW, &gSignals.ours);
  AskForRepaint();
  errno = saved;
}

// Going on after a stop we did not see coming (SIGSTOP).
void OnContinue(int) {
  const int saved = errno;
  if (gSignals.modesTaken) tcsetattr(gSignals.tty, TCSANOW, &gSignals.ours);
  AskForRepaint();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  AskForRepaint();
  errno = saved;
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void GiveBack() {
  // No signal in between: a fatal one would find the flag saying the modes
  // are back while they are not, and a stop (SIGTTOU, for a copy in the
  // background) would keep the modes from going back at all.
  sigset_t all, was;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &was);
  if (gSignals.modesTaken) {
    RestoreModes();
    gSignals.modesTaken = 0;
  }
  sigprocmask(SIG_SETMASK, &was, nullptr);
}

void InstallSignalHandlers() {
  Handle(SIGINT, OnInterrupt);
  auto fatal = [](int sig) {
    // A signal ignored by whoever started us (nohup, say) stays ignored.
    struct sigaction was = {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
    Handle(sig, OnFatal);
  };
  // Every signal whose default action ends the process.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGXCPU, SIGXFSZ, SIGTRAP,
                  SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF}) {
    fatal(sig);
  }
#ifdef __linux__
  // Fatal here; elsewhere some are ignored by default, or missing.
  for (int sig : {SIGIO, SIGPWR, SIGSTKFLT}) fatal(sig);
#endif
#ifdef SIGEMT
  fatal(SIGEMT);
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) fatal(sig);
#endif
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(sig, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
}

}  // namespace console
