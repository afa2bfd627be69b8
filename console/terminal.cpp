// The console on the controlling terminal of a POSIX system: the bytes both
// ways, the clock and its two waits, the terminal's modes and the process's end.
#include <fcntl.h>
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
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "console/start_wait.h"
#include "console/terminal_modes.h"
#include "console/terminal_probe.h"
#include "console/terminal_signals.h"
#include "console/terminfo_bce.h"
#include "console/vt_terminal.h"
#include "console/waits.h"
#include "console/write_all.h"

namespace console {
namespace {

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

// After the modes were taken: they go back first.
[[noreturn]] void Refuse(const char* why) {
  GiveBack();
  CannotStart("%s", why);
}

[[noreturn]] void LoseTerminal() {
  GiveBack();
  std::exit(kExitTerminalLost);
}

// What the tty does to carriage returns and line feeds, from our own modes.
TerminalTraits TraitsOf(const termios& modes) {
  TerminalTraits traits;
  const tcflag_t out = modes.c_oflag;
  traits.carriageReturn = (out & OPOST) == 0 || (out & (OCRNL | ONOCR)) == 0;
  traits.lineFeed = (out & OPOST) == 0 || (out & ONLCR) == 0;
  traits.backColorErase = TerminalErasesWithBackground();
  return traits;
}

TerminalSize TtySize() {
  winsize size{};
  if (ioctl(gSignals.tty, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

bool TtyWrite(std::string_view bytes) { return WriteAll(gSignals.tty, bytes); }

class Terminal final : public VtTerminal {
 public:
  Terminal(int tty, int wakeRead) : VtTerminal(TraitsOf(gSignals.ours)), tty_(tty), wakeRead_(wakeRead) {}

  // Bytes the keyboard sent before the start, read already by the questions
  // to the terminal: they come first. Where replies to the questions are
  // still owed, what the terminal sends next goes through scanner until they
  // have come, or for kLateReplies at most: a late reply is never a key.
  void KeysReadEarly(std::string early, ReplyScanner scanner) {
    early_ = std::move(early);
    if (scanner.Owed() == 0) return;
    late_ = std::move(scanner);
    lateUntil_ = MonotonicNow() + kLateReplies;
  }

  Nanos Now() override { return MonotonicNow(); }

  uint64_t TimeOfDay() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
  }

  bool InterruptNoticed() override { return gSignals.interrupt != 0; }

  [[noreturn]] void Exit(int status) override {
    GiveBack();
    std::exit(status);
  }

 protected:
  bool WriteBytes(std::string_view bytes) override {
    if (!WriteAll(tty_, bytes)) return false;
    // On the screen before the statement ends, not only in the kernel's queue.
    while (tcdrain(tty_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

  TerminalSize Size() override { return TtySize(); }

  bool ByteWaiting() override {
    if (!early_.empty() || gone_) return true;
    if (Filtering()) {
      PumpLate(0);
      return !early_.empty() || gone_;
    }
    const int fds[] = {tty_};
    return WaitReadable(fds, 0) != 0;
  }

  int ReadByte() override {
    while (early_.empty() && !gone_ && Filtering()) PumpLate(kLatePumpMs);
    if (!early_.empty()) {
      const auto byte = static_cast<unsigned char>(early_.front());
      early_.erase(0, 1);
      return byte;
    }
    if (gone_) return -1;
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(tty_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      return -1;  // end of file or an error: the terminal is gone
    }
  }

  void DiscardBytes() override {
    early_.clear();
    if (late_) late_->TakeKeys();
    tcflush(tty_, TCIFLUSH);
  }

  Wake SleepUntil(Nanos deadline) override {
    if (TakeRepaint()) return Wake::Repaint;
    // An absolute deadline: a signal that breaks the sleep does not move it.
    while (!SleepToward(deadline)) {
      if (TakeRepaint()) return Wake::Repaint;
    }
    return Wake::Deadline;
  }

  Wake WaitForByte(Nanos deadline) override {
    for (;;) {
      if (!early_.empty() || gone_) return Wake::Input;
      DrainWakes();
      if (gSignals.interrupt) return Wake::Interrupt;
      if (TakeRepaint()) return Wake::Repaint;
      // One wait, to the deadline, also while replies are owed: the end of
      // their time needs no wake of its own (what the terminal sends is
      // judged when it comes), and a lone Esc held as a reply's start is let
      // go by PumpLate after the key gap.
      int timeout = -1;
      if (deadline != kForever) {
        const Nanos left = deadline - Now();
        if (left <= 0) return Wake::Deadline;
        timeout = static_cast<int>((left + 999'999) / 1'000'000);
      }
      const int fds[] = {tty_, wakeRead_};
      if ((WaitReadable(fds, timeout) & 1u) == 0) continue;
      if (!Filtering()) return Wake::Input;
      PumpLate(0);
    }
  }

 private:
  static bool TakeRepaint() {
    if (!gSignals.repaint) return false;
    gSignals.repaint = 0;
    return true;
  }

  void DrainWakes() {
    char buffer[64];
    while (read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
  }

  // Replies are still owed and their time has not run out. When it has, what
  // the scanner held back is keys after all.
  bool Filtering() {
    if (!late_) return false;
    if (late_->Owed() > 0 && MonotonicNow() < lateUntil_) return true;
    late_->Finish();
    early_ += late_->TakeKeys();
    late_.reset();
    return false;
  }

  // What the terminal has sent (waiting up to waitMs for it), through the
  // scanner: the replies go, the keys join early_.
  void PumpLate(int waitMs) {
    const int fds[] = {tty_};
    if ((WaitReadable(fds, waitMs) & 1u) != 0) {
      char buffer[256];
      const ssize_t n = read(tty_, buffer, sizeof buffer);
      if (n > 0) late_->Feed({buffer, static_cast<size_t>(n)});
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) gone_ = true;
    }
    // A lone Esc (or a sequence's start) with nothing after it: a key.
    if (late_->Holding() && (WaitReadable(fds, kLateKeyGapMs) & 1u) == 0) late_->Finish();
    early_ += late_->TakeKeys();
  }

  // How long replies owed are looked for, and how long a read waits at most
  // for a byte between two looks at that time.
  static constexpr Nanos kLateReplies = 10'000'000'000;
  static constexpr int kLatePumpMs = 100;
  // As the key reader's gap: the rest of a key's sequence comes within it.
  static constexpr int kLateKeyGapMs = 40;

  int tty_;
  int wakeRead_;
  std::string early_;
  std::optional<ReplyScanner> late_;
  Nanos lateUntil_ = 0;
  bool gone_ = false;  // the terminal hung up while its input was scanned
};

// Memory runs out only at the start (the rest of the run allocates nothing):
// one line, and the terminal as it was.
[[noreturn]] void OutOfMemory() {
  GiveBack();
  constexpr char kLine[] = "quorvantelis: out of memory\n";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(kExitCannotStart);
}

}  // namespace

Platform& OpenPlatform() {
  std::set_new_handler(OutOfMemory);
  // The console works on the terminal itself: redirecting standard input or
  // output changes nothing.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) CannotStart("no terminal to run in (/dev/tty: %s)", std::strerror(errno));
  termios modes{};
  if (tcgetattr(tty, &modes) != 0) CannotStart("cannot read the terminal's modes: %s", std::strerror(errno));
  // Modes that are already ours are not the user's: given back at the end,
  // they would leave the terminal raw.
  if (AreConsoleModes(modes)) {
    CannotStart("the terminal is in use by another copy (or one was killed and left it raw: type stty sane)");
  }
  int wake[2];
  if (pipe(wake) != 0) CannotStart("cannot make a pipe: %s", std::strerror(errno));
  if (!CanWaitOn(tty) || !CanWaitOn(wake[0])) CannotStart("too many files open to wait on the terminal");
  for (int fd : wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  gSignals.tty = tty;
  gSignals.wakeWrite = wake[1];
  gSignals.saved = modes;
  gSignals.ours = ConsoleModes(modes);
  // All the memory the program will use, taken before the terminal is.
  static Terminal terminal(tty, wake[0]);
  InstallSignalHandlers();

  // The flag first: a signal from here on gives the modes back.
  gSignals.modesTaken = 1;
  // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
  if (tcsetattr(tty, TCSANOW, &gSignals.ours) != 0) {
    const int error = errno;
    GiveBack();
    CannotStart("cannot set the terminal's modes: %s", std::strerror(error));
  }
  // The terminal says how it draws: UTF-8, and ambiguous widths narrow.
  bool written = true;
  ProbeResult probe = ProbeTerminal(tty, TtySize().columns, &written);
  if (!written) LoseTerminal();
  if (probe.draws != TerminalDraws::kUtf8) Refuse(RefusalOf(probe.draws));
  terminal.KeysReadEarly(std::move(probe.keys), std::move(probe.scanner));
  // A window smaller than 80 x 25 waits, with a message, until it is not.
  switch (WaitForRoom({terminal, TtySize, TtyWrite, RoomHint()})) {
    case RoomWait::kFits:
    case RoomWait::kGrown: break;
    case RoomWait::kLeft: Refuse("left before the window had room for 80 x 25");
    case RoomWait::kInterrupted:
      // As the interrupt key ends the game at any time: the keys typed ahead
      // dropped, "^C" and a line end at the cursor.
      terminal.DiscardKeys();
      if (!TtyWrite("^C\r\n")) LoseTerminal();
      terminal.Exit(kExitInterrupted);
    case RoomWait::kHungUp: LoseTerminal();
  }
  return terminal;
}

}  // namespace console
