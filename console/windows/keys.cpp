// Console key events to PC keys. A key with a character gives its code page
// 437 code; the keys without one give the PC's scan code, which for a held
// Shift, Ctrl or Alt is a code of its own on the PC (Ctrl+Up 0x8D, Alt+F1 0x68).
#include "console/windows/keys.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace console {
namespace {

// Keys that only change others, or that the PC's keyboard services never give.
constexpr uint16_t kNoKeyOfTheirOwn[] = {
    0x10, 0x11, 0x12,                    // Shift, Ctrl, Alt
    0x13, 0x14, 0x90, 0x91,              // Pause, Caps Lock, Num Lock, Scroll Lock
    0x5B, 0x5C, 0x5D,                    // the Windows keys and the menu key
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,  // left and right Shift, Ctrl, Alt
};

// The keys without a character, by their virtual key codes.
struct VirtualKey {
  uint16_t virtualKey;
  NamedKey key;
};

// clang-format off
constexpr VirtualKey kNamedKeys[] = {
    {0x26, NamedKey::Up},     {0x28, NamedKey::Down},     {0x25, NamedKey::Left},   {0x27, NamedKey::Right},
    {0x24, NamedKey::Home},   {0x23, NamedKey::End},      {0x21, NamedKey::PageUp}, {0x22, NamedKey::PageDown},
    {0x2D, NamedKey::Insert}, {0x2E, NamedKey::Delete},   {0x0C, NamedKey::Centre},
    {0x70, NamedKey::F1},     {0x71, NamedKey::F2},       {0x72, NamedKey::F3},     {0x73, NamedKey::F4},
    {0x74, NamedKey::F5},     {0x75, NamedKey::F6},       {0x76, NamedKey::F7},     {0x77, NamedKey::F8},
    {0x78, NamedKey::F9},     {0x79, NamedKey::F10},      {0x7A, NamedKey::F11},    {0x7B, NamedKey::F12},
};
// clang-format on

constexpr uint16_t kVirtualKeyCancel = 0x03;  // Ctrl+Break, typed as Ctrl+Pause
constexpr uint16_t kVirtualKeyTab = 0x09;
constexpr uint16_t kVirtualKeyAlt = 0x12;
// The keypad's digits with Num Lock on; with Alt held they type a character's
// number, which comes as a character on Alt's release.
constexpr uint16_t kVirtualKeyNumpad0 = 0x60, kVirtualKeyNumpad9 = 0x69;
// The second part of a key pressed that the console could not name: wine
// gives Home and End from a terminal with no virtual key and no scan code.
// It is still a key press; no PC key has this code.
constexpr uint8_t kUnnamedKey = 0xFF;

constexpr PcKey ScanCode(uint8_t scan) { return PcKey{false, 0, scan}; }

PcKey CharacterKey(char16_t character) { return PcKey{false, KeyCodeOfCharacter(character), 0}; }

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
                                  [&](const VirtualKey& key) { return key.virtualKey == event.virtualKey; });
  if (named != std::end(kNamedKeys)) {
    return ScanCode(ScanCodeOf(named->key, {.shift = event.shift, .ctrl = event.ctrl, .alt = event.alt}));
  }
  // Any other key without a character gives its own scan code, as on the PC.
  if (event.scanCode != 0 && event.scanCode <= 0xFF) return ScanCode(static_cast<uint8_t>(event.scanCode));
  if (event.virtualKey == 0 && event.scanCode == 0) return ScanCode(kUnnamedKey);
  return std::nullopt;
}

}  // namespace console
