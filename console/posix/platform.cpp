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

#include "console/posix/bright_as_bold.h"
#include "console/posix/signals.h"
#include "console/posix/small_window.h"
#include "console/posix/start_probe.h"
#include "console/posix/terminfo_bce.h"
#include "console/posix/termios_modes.h"
#include "console/posix/waits.h"
#include "console/posix/write_all.h"
#include "console/small_window.h"
#include "console/vt/vt_terminal.h"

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

// What the tty does to carriage returns and line feeds, from our own modes,
// and what the terminal's name tells of its erases and its bright colours.
TerminalTraits TraitsOf(const termios& modes) {
  TerminalTraits traits;
  const tcflag_t out = modes.c_oflag;
  traits.carriageReturn = (out & OPOST) == 0 || (out & (OCRNL | ONOCR)) == 0;
  traits.lineFeed = (out & OPOST) == 0 || (out & ONLCR) == 0;
  traits.backColorErase = TerminalErasesWithBackground();
  traits.brightIsBold = TerminalTakesBrightAsBold();
  return traits;
}

WindowSize TtySize(int tty) {
  winsize size{};
  if (ioctl(tty, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

bool TtyWrite(int tty, std::string_view bytes) { return WriteAll(tty, bytes); }

// The terminal's reads go through the start's probe first: the keys it read
// with its replies, and what comes while replies are still owed.
class Terminal final : public VtTerminal {
 public:
  Terminal(int tty, int wakeRead, StartProbe& probe)
      : VtTerminal(TraitsOf(gSignals.ours)), tty_(tty), wakeRead_(wakeRead), probe_(probe) {}

  Nanos Now() override { return MonotonicNow(); }

  uint64_t TimeOfDay() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
  }

  bool InterruptNoticed() override { return gSignals.interrupt != 0; }

  // A terminal that shows no SGR 5 has its glyphs blinked by the console.
  void ShowsBlink(bool blinks) {
    TerminalTraits traits = Traits();
    traits.emulateBlink = !blinks;
    SetTraits(traits);
  }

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

  WindowSize Size() override { return TtySize(tty_); }

  bool ByteWaiting() override {
    if (probe_.HasKeys()) return true;
    if (probe_.TakeReplies()) return probe_.HasKeys();
    const int fds[] = {tty_};
    return WaitReadable(fds, 0) != 0;
  }

  int ReadByte() override {
    if (const std::optional<int> byte = probe_.ReadByte()) return *byte;
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(tty_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      return -1;  // end of file or an error: the terminal is gone
    }
  }

  void DiscardBytes() override {
    probe_.DropKeys();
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
      if (probe_.HasKeys()) return Wake::Input;
      DrainWakes();
      if (gSignals.interrupt) return Wake::Interrupt;
      if (TakeRepaint()) return Wake::Repaint;
      // One wait, to the deadline, also while replies are owed: the end of
      // their time needs no wake of its own (what the terminal sends is
      // judged when it comes), and a lone Esc held as a reply's start is let
      // go by the probe after the key gap.
      int timeout = -1;
      if (deadline != kForever) {
        const Nanos left = deadline - Now();
        if (left <= 0) return Wake::Deadline;
        timeout = static_cast<int>((left + 999'999) / 1'000'000);
      }
      const int fds[] = {tty_, wakeRead_};
      if ((WaitReadable(fds, timeout) & 1u) == 0) continue;
      if (!probe_.TakeReplies()) return Wake::Input;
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

  int tty_;
  int wakeRead_;
  StartProbe& probe_;
};

// A window too small for the game, on this terminal.
class TerminalWindow final : public SmallWindow {
 public:
  TerminalWindow(Terminal& terminal, int tty) : SmallWindow(terminal, RoomHint(), kWaysOutOfATerminal), tty_(tty) {}

  WindowSize Size() override { return TtySize(tty_); }
  bool Show(const SmallWindowMessage& message) override { return TtyWrite(tty_, SmallWindowBytes(message)); }
  bool Blank() override { return TtyWrite(tty_, kBlankWindow); }
  bool Write(std::string_view text) override { return TtyWrite(tty_, text); }
  [[noreturn]] void Refuse(const char* why) override { console::Refuse(why); }

 private:
  int tty_;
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
  static StartProbe probe(tty);
  static Terminal terminal(tty, wake[0], probe);
  InstallSignalHandlers();

  // The flag first: a signal from here on gives the modes back.
  gSignals.modesTaken = 1;
  // TCSANOW, not TCSAFLUSH: keys typed before the start stay waiting.
  if (tcsetattr(tty, TCSANOW, &gSignals.ours) != 0) {
    const int error = errno;
    GiveBack();
    CannotStart("cannot set the terminal's modes: %s", std::strerror(error));
  }
  // The terminal says how it draws: UTF-8, ambiguous widths narrow, and blink.
  bool written = true;
  const TerminalDraws draws = probe.Ask(TtySize(tty).columns, &written);
  if (!written) LoseTerminal();
  if (draws != TerminalDraws::kUtf8) Refuse(RefusalOf(draws));
  terminal.ShowsBlink(probe.Blinks());
  // A window smaller than 80 x 25 waits, with a message, until it is not.
  TerminalWindow window(terminal, tty);
  WaitForRoom(window);
  return terminal;
}

}  // namespace console
