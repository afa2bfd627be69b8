// A console key event record as the key translation reads it.
#pragma once

#include <windows.h>

#include "console/windows/console_keys.h"

namespace console {

inline ConsoleKeyEvent KeyEventOf(const KEY_EVENT_RECORD& key) {
  const DWORD state = key.dwControlKeyState;
  return ConsoleKeyEvent{
      .down = key.bKeyDown != 0,
      .virtualKey = key.wVirtualKeyCode,
      .scanCode = key.wVirtualScanCode,
      .character = static_cast<char16_t>(key.uChar.UnicodeChar),
      .shift = (state & SHIFT_PRESSED) != 0,
      .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
      .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
  };
}

}  // namespace console
