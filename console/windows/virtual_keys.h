// The virtual-key codes the key translation reads, by Windows' own names.
// Declared here so that the translation builds without the Windows headers
// and is checked on any machine; never included beside <windows.h>, whose
// macros of the same names would replace them.
#pragma once

#include <stdint.h>

namespace console {

// clang-format off
inline constexpr uint16_t VK_CANCEL = 0x03;  // Ctrl+Break, typed as Ctrl+Pause
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_CLEAR = 0x0C;   // the keypad's 5 with Num Lock off
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12;  // VK_MENU: Alt
inline constexpr uint16_t VK_PAUSE = 0x13, VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_PRIOR = 0x21, VK_NEXT = 0x22;  // Page Up, Page Down
inline constexpr uint16_t VK_END = 0x23, VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D, VK_DELETE = 0x2E;
inline constexpr uint16_t VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D;  // VK_APPS: the menu key
inline constexpr uint16_t VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69;
inline constexpr uint16_t VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75;
inline constexpr uint16_t VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;
inline constexpr uint16_t VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
inline constexpr uint16_t VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3;
inline constexpr uint16_t VK_LMENU = 0xA4, VK_RMENU = 0xA5;
// clang-format on

}  // namespace console
