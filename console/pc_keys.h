// The PC's keys without a character: the scan code each gives plain and with
// Shift, Ctrl or Alt, and the codes Alt gives the letter and digit keys. Each
// back end names the key from what its host sends (terminal bytes, a virtual
// key, a key event's code); the code the game sees comes from here.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

// clang-format off
enum class NamedKey : std::uint8_t {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  Centre,  // the keypad's 5 with Num Lock off
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The PC gives one code however many modifiers are held: ctrl's over alt's
// over shift's, skipping a modifier the key has no code of its own for.
std::uint8_t ScanCodeOf(NamedKey key, HeldModifiers held);

// Alt with a letter (either case) or a digit; none for any other character.
std::optional<std::uint8_t> AltScanCode(char32_t character);

// Shift+Tab; the PC gives it whatever else is held.
inline constexpr std::uint8_t kBackTabScanCode = 0x0F;

}  // namespace console
