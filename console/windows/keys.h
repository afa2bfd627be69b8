// The Windows console's key events as PC keys: a pure translation, kept free
// of the Windows headers so that it is checked on any machine.
#pragma once

#include <stdint.h>

#include <optional>

#include "console/platform.h"

namespace console {

// What a console key event says, as far as the PC's key needs it.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t virtualKey = 0;  // the console's virtual key code
  uint16_t scanCode = 0;    // the keyboard's scan code (set 1, as the PC's)
  char16_t character = 0;   // 0 for a key without one
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The PC key of a key press; none for a release, a modifier key on its own
// (Shift, Ctrl, Alt, the locks, the Windows keys), the interrupt key, a key
// the PC does not have, a keypad digit typed with Alt or the first half of a
// character outside the BMP. Alt's release with a character (the keypad's
// character number) is a key.
std::optional<PcKey> PcKeyOf(const ConsoleKeyEvent& event);

// Ctrl-Break as a key event: the console's VK_CANCEL with Ctrl held, which
// a console may pass on (wine's window does, for Ctrl+Pause) where Windows
// sends its control event. It is the interrupt key, and no PC key.
bool IsInterruptKey(const ConsoleKeyEvent& event);

}  // namespace console
