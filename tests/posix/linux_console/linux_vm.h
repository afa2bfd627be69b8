// The real program on the real Linux console: Debian's kernel booted in QEMU
// (TCG, no KVM needed) on a PC with a VGA, its text console drawing tty1, from
// an initramfs made here of busybox, the program and the libraries it links
// (init.sh is its first program). The PC's text memory at B8000h is the
// screen, read through QMP; keys go in through the emulated keyboard; the exit
// status and the console's cursor come over the serial port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace linuxvm {

// The screen as the VGA's memory holds it: 80 x 25 words, the code (the
// font's glyph index, code page 437 for the VGA's own font) then the attribute.
struct Screen {
  std::vector<std::uint16_t> words;
  std::uint8_t Code(int c, int r) const { return static_cast<std::uint8_t>(words[(r - 1) * 80 + c - 1]); }
  std::uint8_t Attribute(int c, int r) const { return static_cast<std::uint8_t>(words[(r - 1) * 80 + c - 1] >> 8); }
};

// Where the console's cursor is, counted from 1.
struct Cursor {
  int column = 0, row = 0;
  bool operator==(const Cursor&) const = default;
};

// QEMU, a kernel and busybox are here to run; otherwise why not.
bool CanRun(std::string* why);

class Machine {
 public:
  // Boots the machine, which starts the program at once.
  explicit Machine(const std::string& program);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The screen now; empty words when it cannot be read.
  Screen Read();
  // Presses and lets go of the keys together, as QEMU's key names
  // ("ret", "spc", "ctrl" and "backslash", ...).
  bool SendKeys(const std::vector<std::string>& keys);
  // The program's exit status, once it has ended.
  std::optional<int> Status() const;
  // The console's last cursor as the machine told it; with afterExit, only as
  // told after the program ended.
  std::optional<Cursor> LastCursor(bool afterExit = false) const;
  // What the machine and QEMU said, for a failure's message.
  std::string Log() const;
  // The machine's directory stays after it, for a look at what went wrong.
  void Keep() { keep_ = true; }

 private:
  std::string Command(const std::string& json);  // the QMP reply, or "" when there is none
  std::string Serial() const;

  std::string dir_;
  pid_t qemu_ = -1;
  int qmp_ = -1;
  bool keep_ = false;
};

// Asks ready() every interval until it holds or timeout has passed; whether it held.
template <typename Ready>
bool WaitFor(Ready ready, std::chrono::seconds timeout,
             std::chrono::milliseconds interval = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace linuxvm
