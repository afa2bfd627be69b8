// The seam between the console and the system it runs on: the terminal's
// bytes both ways, the clock, the interrupt key and the process's exit.
// The console runs on the real terminal unless a test puts a simulated one in place.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/renderer.h"

namespace console {

// Monotonic time in nanoseconds.
using Nanos = std::int64_t;
inline constexpr Nanos kForever = INT64_MAX;

enum class Wake {
  Deadline,   // the deadline came
  Input,      // a byte is waiting, or the terminal hung up (the read will tell)
  Interrupt,  // the interrupt key was noticed
  Repaint,    // the terminal's screen must be painted anew (it was resized or given back)
};

struct TerminalSize {
  int columns = 0;  // 0: not known
  int rows = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The terminal's size now.
  virtual TerminalSize Size() { return {}; }

  // The terminal's screen must be painted anew (it was resized, or given back
  // after the program was stopped): true once per such event.
  virtual bool TakeRepaint() { return false; }

  virtual TerminalTraits Traits() const = 0;

  // Puts every byte on the terminal, waiting until it has taken them; false
  // when that is no longer possible.
  virtual bool Write(std::string_view bytes) = 0;

  // A byte from the keyboard is waiting, or the terminal hung up. Never waits.
  virtual bool InputWaiting() = 0;

  // The next byte from the keyboard, which InputWaiting said is there; -1 when
  // the terminal is gone.
  virtual int ReadByte() = 0;

  // Drops every key the terminal holds for us.
  virtual void DiscardInput() = 0;

  virtual Nanos Now() = 0;

  // Waits until deadline; with forInput, also until a byte is waiting or the
  // interrupt key is noticed. Returns Repaint at once when the screen needs it.
  // Signals neither shorten nor lengthen the wait.
  virtual Wake Wait(Nanos deadline, bool forInput) = 0;

  // The interrupt key has been pressed since the start (the flag stays set).
  virtual bool InterruptNoticed() = 0;

  // Ends the process with status, giving the terminal back its own modes first.
  [[noreturn]] virtual void Exit(int status) = 0;
};

// Before ConsoleStart: the platform the console works on (nullptr: the real
// terminal, which ConsoleStart opens). The console does not own it.
void ConsoleUsePlatform(Platform* platform);

// Exit statuses of the console's own endings.
inline constexpr int kExitInterrupted = 255;
inline constexpr int kExitCannotStart = 1;
inline constexpr int kExitTerminalLost = 2;

}  // namespace console

namespace console {

// Ends the process with status through the platform, which gives the terminal
// back first. For the program's own ending after its last screen.
[[noreturn]] void ExitProcess(int status);

}  // namespace console
