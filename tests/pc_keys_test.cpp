// The PC's keys: each named key's code plain and with each modifier, which
// code wins when several are held, and Alt with the letters and digits.
#include "console/pc_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace console {
namespace {

// A modifier left out of the braces is not held. Those named must keep the order shift, ctrl, alt,
// as designated initialisers follow the order of declaration.
constexpr HeldModifiers kPlain{};
constexpr HeldModifiers kShift{.shift = true};
constexpr HeldModifiers kCtrl{.ctrl = true};
constexpr HeldModifiers kAlt{.alt = true};
constexpr HeldModifiers kShiftAlt{.shift = true, .alt = true};
constexpr HeldModifiers kShiftCtrl{.shift = true, .ctrl = true};
constexpr HeldModifiers kCtrlAlt{.ctrl = true, .alt = true};
constexpr HeldModifiers kAll{.shift = true, .ctrl = true, .alt = true};

// One row: key and held go to ScanCodeOf, code is what must come back, and what only names the row
// when it fails.
struct CodeCase {
  const char* what;
  NamedKey key;
  HeldModifiers held;
  std::uint8_t code;
};

// The function keys are checked mostly at the ends of their runs: F1 to F10 are 3Bh to 44h, but
// F11 starts again at 85h. The F5 rows follow from the same runs: Ctrl-F1 is 5Eh, so Ctrl-F5 is
// 5Eh + 4 = 62h, and Alt-F5 is 68h + 4 = 6Ch. The centre key shows the fall past a modifier
// without a code: Alt-Shift finds none and gives the plain 4Ch, while Ctrl-Alt gives 8Fh.
TEST(PcKeys, EachKeyGivesThePcCode) {
  // clang-format off
  const CodeCase cases[] = {
      {"Up",                            NamedKey::Up,       kPlain,     0x48},
      {"Down",                          NamedKey::Down,     kPlain,     0x50},
      {"Left",                          NamedKey::Left,     kPlain,     0x4B},
      {"Right",                         NamedKey::Right,    kPlain,     0x4D},
      {"Home",                          NamedKey::Home,     kPlain,     0x47},
      {"End",                           NamedKey::End,      kPlain,     0x4F},
      {"Page Up",                       NamedKey::PageUp,   kPlain,     0x49},
      {"Page Down",                     NamedKey::PageDown, kPlain,     0x51},
      {"Insert",                        NamedKey::Insert,   kPlain,     0x52},
      {"Delete",                        NamedKey::Delete,   kPlain,     0x53},
      {"the keypad's centre",           NamedKey::Centre,   kPlain,     0x4C},
      {"F1",                            NamedKey::F1,       kPlain,     0x3B},
      {"F10",                           NamedKey::F10,      kPlain,     0x44},
      {"F11",                           NamedKey::F11,      kPlain,     0x85},
      {"F12",                           NamedKey::F12,      kPlain,     0x86},
      {"Shift-F1",                      NamedKey::F1,       kShift,     0x54},
      {"Shift-F10",                     NamedKey::F10,      kShift,     0x5D},
      {"Shift-F12",                     NamedKey::F12,      kShift,     0x88},
      {"Shift-Up, no code of its own",  NamedKey::Up,       kShift,     0x48},
      {"Shift-Delete, likewise",        NamedKey::Delete,   kShift,     0x53},
      {"Ctrl-Up",                       NamedKey::Up,       kCtrl,      0x8D},
      {"Ctrl-Down",                     NamedKey::Down,     kCtrl,      0x91},
      {"Ctrl-Left",                     NamedKey::Left,     kCtrl,      0x73},
      {"Ctrl-Page Up",                  NamedKey::PageUp,   kCtrl,      0x84},
      {"Ctrl-Delete",                   NamedKey::Delete,   kCtrl,      0x93},
      {"Ctrl-centre",                   NamedKey::Centre,   kCtrl,      0x8F},
      {"Ctrl-F1",                       NamedKey::F1,       kCtrl,      0x5E},
      {"Ctrl-F12",                      NamedKey::F12,      kCtrl,      0x8A},
      {"Alt-Down",                      NamedKey::Down,     kAlt,       0xA0},
      {"Alt-Home",                      NamedKey::Home,     kAlt,       0x97},
      {"Alt-Insert",                    NamedKey::Insert,   kAlt,       0xA2},
      {"Alt-F1",                        NamedKey::F1,       kAlt,       0x68},
      {"Alt-F11",                       NamedKey::F11,      kAlt,       0x8B},
      {"Alt-centre, no code of its own", NamedKey::Centre,  kAlt,       0x4C},
      // Several held: ctrl over alt over shift, past one the key has no code for.
      {"Ctrl-Alt-Shift-F5, ctrl wins",  NamedKey::F5,       kAll,       0x62},
      {"Ctrl-Shift-F5, ctrl wins",      NamedKey::F5,       kShiftCtrl, 0x62},
      {"Alt-Shift-F5, alt wins",        NamedKey::F5,       kShiftAlt,  0x6C},
      {"Ctrl-Alt-Up, ctrl wins",        NamedKey::Up,       kCtrlAlt,   0x8D},
      {"Alt-Shift-Right, alt",          NamedKey::Right,    kShiftAlt,  0x9D},
      {"Ctrl-Alt-centre, ctrl",         NamedKey::Centre,   kCtrlAlt,   0x8F},
      {"Alt-Shift-centre, plain",       NamedKey::Centre,   kShiftAlt,  0x4C},
  };
  // clang-format on
  for (const CodeCase& c : cases) EXPECT_EQ(ScanCodeOf(c.key, c.held), c.code) << c.what;
}

// nullopt means that Alt with this character has no code, which is a different answer from a code
// of 0.
struct AltCase {
  char32_t character;
  std::optional<std::uint8_t> code;
};

// The codes follow the keyboard's rows, not the alphabet: Q to P are 10h to 19h, A to L 1Eh to
// 26h, Z to M 2Ch to 32h, and 0 comes after 9. '@', '[', '`' and '{' lie just outside the two
// letter ranges and catch a bound that is off by one. U+0151 has the low byte 51h, 'Q', so cutting
// the character to a byte would wrongly give 10h.
TEST(PcKeys, AltGivesTheLetterAndDigitKeysCodes) {
  // clang-format off
  const AltCase cases[] = {
      {U'q', 0x10}, {U'Q', 0x10}, {U'p', 0x19}, {U'P', 0x19},
      {U'a', 0x1E}, {U'l', 0x26}, {U'L', 0x26},
      {U'z', 0x2C}, {U'm', 0x32}, {U'M', 0x32},
      {U'1', 0x78}, {U'9', 0x80}, {U'0', 0x81},
      // Not the letter and digit keys.
      {U'@', std::nullopt}, {U'[', std::nullopt}, {U'`', std::nullopt}, {U'{', std::nullopt},
      {U';', std::nullopt}, {U' ', std::nullopt}, {0, std::nullopt}, {U'\u00E9', std::nullopt},
      // Characters whose low byte is a letter or a digit.
      {U'\u0151', std::nullopt}, {U'\u0171', std::nullopt}, {U'\uFF31', std::nullopt}, {U'\U00010031', std::nullopt},
  };
  // clang-format on
  for (const AltCase& c : cases) {
    // The cast prints the code point as a number, since C++20 streams refuse a char32_t.
    EXPECT_EQ(AltScanCode(c.character), c.code) << "U+" << std::hex << static_cast<std::uint32_t>(c.character);
  }
}

// Every code the PC gives stands for one key: a code written in the wrong row
// would make two keys one.
TEST(PcKeys, NoTwoKeysShareACode) {
  // From each code to the first key that gave it. Shift-Tab's code is there from the start, so a
  // key from either loop that gives it fails.
  std::map<std::uint8_t, std::string> keyOf{{kBackTabScanCode, "Shift-Tab"}};
  // The ASSERT leaves only this lambda, so after a code of 0 the loops go on with the next key.
  const auto claim = [&keyOf](std::uint8_t code, const std::string& key) {
    ASSERT_NE(code, 0) << key;
    // emplace keeps an entry that is already there, so at then points to the earlier key and the
    // message can name both.
    const auto [at, added] = keyOf.emplace(code, key);
    // One key may give a code twice, as Up and Shift-Up both give 48h; only a different name on
    // the same code fails. int{code} makes the message show a number, not a character.
    EXPECT_TRUE(added || at->second == key) << key << " and " << at->second << " both give " << int{code};
  };
  // Relies on the named keys being numbered from 0 without gaps and on F12 being the last: a key
  // declared after it would not be visited.
  for (int key = 0; key <= static_cast<int>(NamedKey::F12); ++key) {
    // The three low bits of held are shift, ctrl and alt, so 0 to 7 covers every combination; 5 is
    // Shift-Alt.
    for (int held = 0; held < 8; ++held) {
      const HeldModifiers modifiers{.shift = (held & 1) != 0, .ctrl = (held & 2) != 0, .alt = (held & 4) != 0};
      // The name leaves the modifiers out on purpose: with them, Shift-Up's fall back to Up's code
      // would count as a clash.
      claim(ScanCodeOf(static_cast<NamedKey>(key), modifiers), "named key " + std::to_string(key));
    }
  }
  for (char32_t key = U' '; key < 0x7F; ++key) {
    // Alt-q and Alt-Q both give 10h, and under two names they would fail as two keys.
    if (key >= U'a' && key <= U'z') continue;  // the same keys as the capitals
    // Characters without an Alt code claim nothing. The others go into the same map as the named
    // keys, so an Alt code that equals a function key's code fails too.
    if (const auto code = AltScanCode(key)) claim(*code, "Alt-" + std::string(1, static_cast<char>(key)));
  }
}

}  // namespace
}  // namespace console
