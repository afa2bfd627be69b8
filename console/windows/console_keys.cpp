// Console key events to PC keys. A key with a character gives its code page
// 437 code; the keys without one give the PC's scan code, which for a held
// Shift, Ctrl or Alt is a code of its own on the PC (Ctrl+Up 0x8D, Alt+F1 0x68).
#include "console/windows/console_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "console/cp437.h"

namespace console {
namespace {

// Keys that only change others, or that the PC's keyboard services never give.
constexpr uint16_t kNoKeyOfTheirOwn[] = {
    0x10, 0x11, 0x12,                    // Shift, Ctrl, Alt
    0x13, 0x14, 0x90, 0x91,              // Pause, Caps Lock, Num Lock, Scroll Lock
    0x5B, 0x5C, 0x5D,                    // the Windows keys and the menu key
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,  // left and right Shift, Ctrl, Alt
};

// A key by its virtual key code, with its PC scan codes plain and with one
// modifier; 0 where the PC has no code of its own for that modifier.
struct NamedKey {
  uint16_t virtualKey;
  uint8_t plain, shift, ctrl, alt;
};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {0x26, 0x48, 0, 0x8D, 0x98},     // Up
    {0x28, 0x50, 0, 0x91, 0xA0},     // Down
    {0x25, 0x4B, 0, 0x73, 0x9B},     // Left
    {0x27, 0x4D, 0, 0x74, 0x9D},     // Right
    {0x24, 0x47, 0, 0x77, 0x97},     // Home
    {0x23, 0x4F, 0, 0x75, 0x9F},     // End
    {0x21, 0x49, 0, 0x84, 0x99},     // Page Up
    {0x22, 0x51, 0, 0x76, 0xA1},     // Page Down
    {0x2D, 0x52, 0, 0x92, 0xA2},     // Insert
    {0x2E, 0x53, 0, 0x93, 0xA3},     // Delete
    {0x0C, 0x4C, 0, 0x8F, 0},        // the keypad's centre
    {0x70, 0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x71, 0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x72, 0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x73, 0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x74, 0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x75, 0x40, 0x59, 0x63, 0x6D},  // F6
    {0x76, 0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x77, 0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x78, 0x43, 0x5C, 0x66, 0x70},  // F9
    {0x79, 0x44, 0x5D, 0x67, 0x71},  // F10
    {0x7A, 0x85, 0x87, 0x89, 0x8B},  // F11
    {0x7B, 0x86, 0x88, 0x8A, 0x8C},  // F12
};
// clang-format on

constexpr uint16_t kVirtualKeyCancel = 0x03;  // Ctrl+Break, typed as Ctrl+Pause
constexpr uint16_t kVirtualKeyTab = 0x09;
constexpr uint16_t kVirtualKeyAlt = 0x12;
// The keypad's digits with Num Lock on; with Alt held they type a character's
// number, which comes as a character on Alt's release.
constexpr uint16_t kVirtualKeyNumpad0 = 0x60, kVirtualKeyNumpad9 = 0x69;
constexpr uint8_t kBackTabScanCode = 0x0F;
// What a character without a code page 437 code gives.
constexpr uint8_t kNoCharacter = '?';
// The second part of a key pressed that the console could not name: wine
// gives Home and End from a terminal with no virtual key and no scan code.
// It is still a key press; no PC key has this code.
constexpr uint8_t kUnnamedKey = 0xFF;

// The PC gives Alt+letter as the scan code of the letter's key, numbered row
// by row; Alt+digit has codes of its own.
struct KeyRow {
  std::string_view keys;
  uint8_t firstScanCode;
};

constexpr KeyRow kAltKeyRows[] = {
    {"QWERTYUIOP", 0x10},
    {"ASDFGHJKL", 0x1E},
    {"ZXCVBNM", 0x2C},
    {"1234567890", 0x78},
};

std::optional<uint8_t> AltScanCode(char16_t character) {
  if (character >= u'a' && character <= u'z') character = static_cast<char16_t>(character - u'a' + u'A');
  if (character >= 0x80) return std::nullopt;
  for (const KeyRow& row : kAltKeyRows) {
    const std::size_t at = row.keys.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

constexpr PcKey ScanCode(uint8_t scan) { return PcKey{false, 0, scan}; }

PcKey CharacterKey(char16_t character) {
  const int code = CodeOfCharacter(character);
  return PcKey{false, code < 0 ? kNoCharacter : static_cast<uint8_t>(code), 0};
}

// With several modifiers held the PC gives one code: ctrl over alt over shift,
// skipping one the key has no code for.
uint8_t ScanCodeOf(const NamedKey& key, const ConsoleKeyEvent& event) {
  if (event.ctrl && key.ctrl != 0) return key.ctrl;
  if (event.alt && key.alt != 0) return key.alt;
  if (event.shift && key.shift != 0) return key.shift;
  return key.plain;
}

}  // namespace

bool IsInterruptKey(const ConsoleKeyEvent& event) {
  return event.down && event.virtualKey == kVirtualKeyCancel && event.ctrl;
}

std::optional<PcKey> PcKeyOf(const ConsoleKeyEvent& event) {
  // Before the character: a console may give Ctrl+Break the character 3 of Ctrl-C.
  if (IsInterruptKey(event)) return std::nullopt;
  // A character outside the BMP comes as two events, its UTF-16 halves: the
  // first gives nothing, the second stands for the character (no code page
  // 437 code), so one press is one key.
  if (event.character >= 0xD800 && event.character <= 0xDBFF) return std::nullopt;
  if (!event.down) {
    // A character typed as Alt and its number on the keypad.
    if (event.virtualKey == kVirtualKeyAlt && event.character != 0) return CharacterKey(event.character);
    return std::nullopt;
  }
  if (event.alt && event.virtualKey >= kVirtualKeyNumpad0 && event.virtualKey <= kVirtualKeyNumpad9) {
    return std::nullopt;  // a digit of a character's number
  }
  // std::find, not std::ranges::find: libc++ 14 (macOS, FreeBSD) lacks the latter.
  if (std::find(std::begin(kNoKeyOfTheirOwn), std::end(kNoKeyOfTheirOwn), event.virtualKey) !=
      std::end(kNoKeyOfTheirOwn)) {
    return std::nullopt;
  }

  if (event.character != 0) {
    if (event.virtualKey == kVirtualKeyTab && event.shift) return ScanCode(kBackTabScanCode);
    // Ctrl with Alt is AltGr on many layouts: the character it makes counts.
    if (event.alt && !event.ctrl) {
      if (const auto scan = AltScanCode(event.character)) return ScanCode(*scan);
    }
    return CharacterKey(event.character);
  }

  const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                  [&](const NamedKey& key) { return key.virtualKey == event.virtualKey; });
  if (named != std::end(kNamedKeys)) return ScanCode(ScanCodeOf(*named, event));
  // Any other key without a character gives its own scan code, as on the PC.
  if (event.scanCode != 0 && event.scanCode <= 0xFF) return ScanCode(static_cast<uint8_t>(event.scanCode));
  if (event.virtualKey == 0 && event.scanCode == 0) return ScanCode(kUnnamedKey);
  return std::nullopt;
}

}  // namespace console
