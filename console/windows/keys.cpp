// Console key events to PC keys. A key with a character gives its code page
// 437 code; the keys without one give the PC's scan code, which for a held
// Shift, Ctrl or Alt is a code of its own on the PC (Ctrl+Up 0x8D, Alt+F1 0x68).
#include "console/windows/keys.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"
#include "console/pc_keys.h"
#include "console/windows/virtual_keys.h"

namespace console {
namespace {

// Keys that only change others, or that the PC's keyboard services never give.
// clang-format off
constexpr uint16_t kNoKeyOfTheirOwn[] = {
    VK_SHIFT,   VK_CONTROL,  VK_MENU,                    // Shift, Ctrl, Alt
    VK_PAUSE,   VK_CAPITAL,  VK_NUMLOCK, VK_SCROLL,      // Pause and the locks
    VK_LWIN,    VK_RWIN,     VK_APPS,                    // the Windows keys and the menu key
    VK_LSHIFT,  VK_RSHIFT,   VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU,  // left and right Shift, Ctrl, Alt
};
// clang-format on

// The keys without a character, by their virtual key codes.
struct VirtualKey {
  uint16_t virtualKey;
  NamedKey key;
};

// clang-format off
constexpr VirtualKey kNamedKeys[] = {
    {VK_UP,     NamedKey::Up},     {VK_DOWN,   NamedKey::Down},   {VK_LEFT,  NamedKey::Left},   {VK_RIGHT, NamedKey::Right},
    {VK_HOME,   NamedKey::Home},   {VK_END,    NamedKey::End},    {VK_PRIOR, NamedKey::PageUp}, {VK_NEXT,  NamedKey::PageDown},
    {VK_INSERT, NamedKey::Insert}, {VK_DELETE, NamedKey::Delete}, {VK_CLEAR, NamedKey::Centre},
    {VK_F1,     NamedKey::F1},     {VK_F2,     NamedKey::F2},     {VK_F3,    NamedKey::F3},     {VK_F4,    NamedKey::F4},
    {VK_F5,     NamedKey::F5},     {VK_F6,     NamedKey::F6},     {VK_F7,    NamedKey::F7},     {VK_F8,    NamedKey::F8},
    {VK_F9,     NamedKey::F9},     {VK_F10,    NamedKey::F10},    {VK_F11,   NamedKey::F11},    {VK_F12,   NamedKey::F12},
};
// clang-format on

// The second part of a key pressed that the console could not name: wine
// gives Home and End from a terminal with no virtual key and no scan code.
// It is still a key press; no PC key has this code.
constexpr uint8_t kUnnamedKey = 0xFF;

constexpr PcKey ScanCode(uint8_t scan) { return PcKey{false, 0, scan}; }

PcKey CharacterKey(char16_t character) { return PcKey{false, KeyCodeOfCharacter(character), 0}; }

}  // namespace

bool IsInterruptKey(const ConsoleKeyEvent& event) { return event.down && event.virtualKey == VK_CANCEL && event.ctrl; }

std::optional<PcKey> PcKeyOf(const ConsoleKeyEvent& event) {
  // Before the character: a console may give Ctrl+Break the character 3 of Ctrl-C.
  if (IsInterruptKey(event)) return std::nullopt;
  // A character outside the BMP comes as two events, its UTF-16 halves: the
  // first gives nothing, the second stands for the character (no code page
  // 437 code), so one press is one key.
  if (event.character >= 0xD800 && event.character <= 0xDBFF) return std::nullopt;
  if (!event.down) {
    // A character typed as Alt and its number on the keypad.
    if (event.virtualKey == VK_MENU && event.character != 0) return CharacterKey(event.character);
    return std::nullopt;
  }
  // The keypad's digits with Num Lock on; with Alt held they type a
  // character's number, which comes as a character on Alt's release.
  if (event.alt && event.virtualKey >= VK_NUMPAD0 && event.virtualKey <= VK_NUMPAD9) {
    return std::nullopt;  // a digit of a character's number
  }
  // std::find, not std::ranges::find: libc++ 14 (macOS, FreeBSD) lacks the latter.
  if (std::find(std::begin(kNoKeyOfTheirOwn), std::end(kNoKeyOfTheirOwn), event.virtualKey) !=
      std::end(kNoKeyOfTheirOwn)) {
    return std::nullopt;
  }

  if (event.character != 0) {
    if (event.virtualKey == VK_TAB && event.shift) return ScanCode(kBackTabScanCode);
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
