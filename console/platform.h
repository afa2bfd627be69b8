// The seam between the console and the system it runs on: a screen that is
// shown the model, keys as the PC gives them, a monotonic clock with its two
// waits, the interrupt key, the time of day and the process's end.
//
// Each back end defines OpenPlatform() once and the build links exactly one.
// Every back end's folder has the same files for the same jobs:
//
//   file              job                          posix  web  windows  dos
//   platform.cpp      this seam: OpenPlatform()      x     x      x      x
//   keys.*            its keys as PC keys            -     x      x      x
//   break_key.*       the interrupt key              -     -      x      x
//   small_window.*    a window under 80 x 25         x     -      x      -
//
// The terminal's keys are the byte path's (vt/key_reader.*), and its
// interrupt key is a signal (posix/signals.*); the page's is noted by the
// page itself (web/host.js). The page and DOS are always the game's size.
// Screens that take terminal bytes derive from VtTerminal (vt/vt_terminal.h),
// which renders the model and decodes the keys; screens that take cells (a
// console API, the PC's own text screen) show the model's cells themselves.
// Nothing here needs the heap, exceptions or the C++ library.
#pragma once

#include <stdint.h>

#include "console/screen_model.h"

namespace console {

// Monotonic time in nanoseconds.
using Nanos = int64_t;
inline constexpr Nanos kForever = INT64_MAX;

enum class Wake {
  Deadline,   // the deadline came
  Input,      // a key is waiting, or the keyboard is gone (ReadKey tells)
  Interrupt,  // the interrupt key was noticed
  Repaint,    // the screen must be painted anew (resized, or given back after a stop)
};

// The bells counted for one Present at most: a statement that rings more
// rings this many.
inline constexpr int kMostBells = 1000;

// What the model's cells do not say, since the last Present.
struct ScreenEvents {
  bool cleared = false;          // the screen was cleared...
  Attribute clearAttribute = 0;  // ...last in this attribute
  int bells = 0;                 // code 7 was written this many times
  bool repaint = false;          // what the screen shows is lost: paint every cell
  bool blinkHidden = false;      // blink is emulated and in its phase where blinking glyphs do not show
  // The program ends: the blanks from the cursor on were given back in the
  // start's attribute, for whatever writes on the screen next (the shell,
  // DOS). A terminal must set them too, though they look the same.
  bool handBack = false;
};

// A window's size in cells, the terminal's or the console's.
struct WindowSize {
  int columns = 0;  // 0: not known
  int rows = 0;
};

// A key as the PC gives it: a character code, or 0 and a scan code.
struct PcKey {
  bool gone = false;  // the keyboard went away (the terminal hung up)
  uint8_t code = 0;
  uint8_t second = 0;  // with code 0: the scan code, never 0
};

// How a cell shows where the console emulates blink: never with the screen's
// own blink, and a blinking glyph as a blank in the phase where it is hidden.
constexpr Cell EmulatedBlink(Cell cell, bool hidden) {
  if (!Blinking(cell.attr)) return cell;
  return Cell{hidden ? uint8_t{32} : cell.code, static_cast<Attribute>(cell.attr & 0x7F)};
}

class Platform {
 public:
  // The console starts (again) on this screen: it shows what a fresh model
  // holds, with its cursor and colours not known.
  virtual void Start() {}

  // Brings the screen to the model: every cell, the bells, the cursor. It is
  // on the screen when this returns. False when the screen is gone.
  virtual bool Present(const ScreenModel& model, const ScreenEvents& events) = 0;

  // After Start: the attribute of the cell under the cursor, which the
  // console starts with (blink off) and whose background it keeps for every
  // cell. A screen that cannot tell says light gray on black.
  virtual Attribute StartAttribute() { return kStartAttribute; }

  // The screen cannot blink by itself: the console blinks the glyphs for it,
  // and Present draws a blinking glyph only when events.blinkHidden is false.
  virtual bool EmulatesBlink() const { return false; }

  // A key is waiting (or the keyboard is gone). Never waits, takes nothing.
  virtual bool KeyWaiting() = 0;
  // The next key, which KeyWaiting said is there.
  virtual PcKey ReadKey() = 0;
  // Drops every key waiting.
  virtual void DiscardKeys() = 0;

  virtual Nanos Now() = 0;
  // Until deadline; early only with Repaint. Signals neither shorten nor lengthen it.
  virtual Wake Sleep(Nanos deadline) = 0;
  // Until a key is waiting, the interrupt key is noticed, the screen needs a
  // repaint, or the deadline comes.
  virtual Wake WaitForKey(Nanos deadline) = 0;

  // The interrupt key was pressed since the start (the flag stays set).
  virtual bool InterruptNoticed() = 0;

  // The time of day, in any unit, for seeding the random numbers.
  virtual uint64_t TimeOfDay() = 0;

  // Ends the process with status, giving back what the start took.
  [[noreturn]] virtual void Exit(int status) = 0;

 protected:
  ~Platform() = default;
};

// The platform this build runs on, taken for the console. On a bad start (no
// screen, say) it tells why and ends the process with kExitCannotStart.
Platform& OpenPlatform();

// Before ConsoleStart: a platform to use in place of OpenPlatform()'s (for the
// tests; nullptr for the build's own). The console does not own it.
void ConsoleUsePlatform(Platform* platform);

// Exit statuses of the console's own endings.
inline constexpr int kExitInterrupted = 255;
inline constexpr int kExitCannotStart = 1;
inline constexpr int kExitTerminalLost = 2;

}  // namespace console
