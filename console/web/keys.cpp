// Key events to PC keys. The keys without a character are found by the
// browser's name for them and given the PC's scan codes from the shared
// table (console/pc_keys.h); Alt with a letter or a digit is found by the
// key's place (code), which does not change with the layout or with what
// the system makes of Alt.
#include "console/web/keys.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace console {
namespace {

struct KeyName {
  std::string_view name;
  NamedKey key;
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    {"ArrowUp", NamedKey::Up},     {"ArrowDown", NamedKey::Down}, {"ArrowLeft", NamedKey::Left},
    {"ArrowRight", NamedKey::Right}, {"Home", NamedKey::Home},      {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},  {"PageDown", NamedKey::PageDown}, {"Insert", NamedKey::Insert},
    {"Delete", NamedKey::Delete},  {"Clear", NamedKey::Centre},  // the keypad's 5 with Num Lock off
    {"F1", NamedKey::F1},   {"F2", NamedKey::F2},   {"F3", NamedKey::F3},   {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},   {"F6", NamedKey::F6},   {"F7", NamedKey::F7},   {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},   {"F10", NamedKey::F10}, {"F11", NamedKey::F11}, {"F12", NamedKey::F12},
};
// clang-format on

// Keys the browser names that give a character code on the PC.
struct CodeKey {
  std::string_view name;
  uint8_t plain, ctrl;
};

constexpr CodeKey kCodeKeys[] = {
    {"Enter", 13, 10},
    {"Tab", 9, 9},
    {"Escape", 27, 27},
    {"Backspace", 8, 127},
};

constexpr PcKey ScanCode(uint8_t scan) { return PcKey{false, 0, scan}; }
constexpr PcKey Code(uint8_t code) { return PcKey{false, code, 0}; }

// The one character of a key's UTF-8, or none when it is a name or empty.
std::optional<char32_t> OneCharacter(std::string_view utf8) {
  const Utf8Character read = FirstCharacter(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
  if (read.status != Utf8Character::Status::Character || read.length != utf8.size()) return std::nullopt;
  return read.character;
}

// The letter or digit printed on the key at code ("KeyQ", "Digit1"), upper case.
std::optional<char32_t> KeyLegend(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  return std::nullopt;
}

// Ctrl with a letter gives its control code, Ctrl with [ \ ] ^ _ the five after them.
std::optional<uint8_t> ControlCode(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c >= U'A' && c <= U'_') return static_cast<uint8_t>(c - U'@');
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> PcKeyOf(const PageKeyEvent& event) {
  const HeldModifiers held{event.shift, event.ctrl, event.alt};
  const auto named =
      std::find_if(std::begin(kKeyNames), std::end(kKeyNames), [&](const KeyName& k) { return k.name == event.key; });
  if (named != std::end(kKeyNames)) return ScanCode(ScanCodeOf(named->key, held));

  if (event.key == "Tab" && event.shift) return ScanCode(kBackTabScanCode);
  const auto coded =
      std::find_if(std::begin(kCodeKeys), std::end(kCodeKeys), [&](const CodeKey& k) { return k.name == event.key; });
  if (coded != std::end(kCodeKeys)) return Code(event.ctrl ? coded->ctrl : coded->plain);

  const auto character = OneCharacter(event.key);
  if (!character) return std::nullopt;  // Shift, Dead, Unidentified, ...
  // Ctrl with Alt is AltGr on many layouts: the character it makes counts.
  if (event.alt && !event.ctrl) {
    if (const auto legend = KeyLegend(event.code)) {
      if (const auto scan = AltScanCode(*legend)) return ScanCode(*scan);
    }
  }
  if (event.ctrl && !event.alt) {
    // The letter from the key's character where it is one, else from its place.
    const auto legend = KeyLegend(event.code);
    if (const auto control = ControlCode(*character)) return Code(*control);
    if (legend && *legend >= U'A' && *legend <= U'Z') return Code(*ControlCode(*legend));
  }
  return Code(KeyCodeOfCharacter(*character));
}

}  // namespace console
