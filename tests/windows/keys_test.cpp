// The Windows console's key events as the PC's keys: one table of presses.
#include "console/windows/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/key_presses.h"

namespace {

using console::ConsoleKeyEvent;
using console::PcKey;
using console::PcKeyOf;

using Press = testing_keys::Press<ConsoleKeyEvent>;

// Builds console key events by hand and checks how two functions of the console code judge them,
// PcKeyOf and IsInterruptKey. Char and Named make an event from nothing, With and Released change
// a copy of one, and nesting these calls lets each table row state a whole event on one line. One
// test runs PcKeyOf over the table of presses, the other runs IsInterruptKey over a table of its
// own. Ctrl+Pause stands in both tables: it must give no PC key in the first and be the interrupt
// in the second, so a change to either function has to keep that split.
constexpr ConsoleKeyEvent Char(char16_t c, uint16_t vk = 0, uint16_t scan = 0) {
  return ConsoleKeyEvent{.virtualKey = vk, .scanCode = scan, .character = c};
}
// The character keeps its default here, so these rows show what a key gives by its virtual key,
// scan code and modifiers: F1 with scan code 0x3B expects 0x3B alone and 0x54 with shift. The
// three flags go by position, so Ctrl alone is written false, true.
constexpr ConsoleKeyEvent Named(uint16_t vk, uint16_t scan, bool shift = false, bool ctrl = false, bool alt = false) {
  return ConsoleKeyEvent{.virtualKey = vk, .scanCode = scan, .shift = shift, .ctrl = ctrl, .alt = alt};
}
// Sets all three modifiers outright instead of adding to those the event had. The event comes by
// value, so the same Char(u'x', 'X', 0x2D) expects 'x' alone and scan code 0x2D once Alt is set.
constexpr ConsoleKeyEvent With(ConsoleKeyEvent e, bool shift, bool ctrl, bool alt) {
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}
// Clears only the down flag; the character, codes and modifiers stay. The Alt rows need this: a
// release of 0x12 carrying U+00E9 expects 130, one with no character expects no key.
constexpr ConsoleKeyEvent Released(ConsoleKeyEvent e) {
  e.down = false;
  return e;
}

// clang-format off
const Press kPresses[] = {
    {"a letter",                Char(u'x', 'X', 0x2D),                         true, 'x', 0},
    {"Enter",                   Char(13, 0x0D, 0x1C),                          true, 13, 0},
    {"Esc",                     Char(27, 0x1B, 0x01),                          true, 27, 0},
    {"Ctrl-C as a key",         With(Char(3, 'C', 0x2E), false, true, false),  true, 3, 0},
    {"a code page 437 letter",  Char(u'\u00E9'),                               true, 130, 0},
    {"a line-drawing glyph",    Char(u'\u2554'),                               true, 201, 0},
    {"a character without one", Char(u'\u20AC'),                               true, '?', 0},
    {"Tab",                     Char(9, 0x09, 0x0F),                           true, 9, 0},
    {"Shift-Tab",               With(Char(9, 0x09, 0x0F), true, false, false), true, 0, 0x0F},
    {"Alt-X",                   With(Char(u'x', 'X', 0x2D), false, false, true), true, 0, 0x2D},
    {"Alt-1",                   With(Char(u'1', '1', 0x02), false, false, true), true, 0, 0x78},
    {"AltGr (Ctrl-Alt) @",      With(Char(u'@', 'Q', 0x10), false, true, true),  true, '@', 0},
    {"F1",                      Named(0x70, 0x3B),                             true, 0, 0x3B},
    {"Shift-F1",                Named(0x70, 0x3B, true),                       true, 0, 0x54},
    {"Ctrl-F1",                 Named(0x70, 0x3B, false, true),                true, 0, 0x5E},
    {"Alt-F1",                  Named(0x70, 0x3B, false, false, true),         true, 0, 0x68},
    {"F12",                     Named(0x7B, 0x58),                             true, 0, 0x86},
    {"Up",                      Named(0x26, 0x48),                             true, 0, 0x48},
    {"Shift-Up, no code of its own", Named(0x26, 0x48, true),                  true, 0, 0x48},
    {"Ctrl-Alt-Up, ctrl wins",  Named(0x26, 0x48, false, true, true),          true, 0, 0x8D},
    {"Delete",                  Named(0x2E, 0x53),                             true, 0, 0x53},
    {"Ctrl-2 by its scan code", Named('2', 0x03, false, true),                 true, 0, 0x03},
    {"a key wine cannot name",  Named(0, 0),                                   true, 0, 0xFF},
    // U+1F600 comes as its two UTF-16 halves: one key, not two.
    {"a high surrogate",        Char(0xD83D, 0xE7),                            false, 0, 0},
    {"its low surrogate",       Char(0xDE00, 0xE7),                            true, '?', 0},
    // Alt+130 on the keypad: the digits give nothing, Alt's release the character.
    {"a keypad digit with Alt", Named(0x61, 0x4F, false, false, true),         false, 0, 0},
    {"Alt released with it",    Released(Char(u'\u00E9', 0x12, 0x38)),         true, 130, 0},
    {"a release",               Released(Char(u'x', 'X', 0x2D)),               false, 0, 0},
    {"a released F1",           Released(Named(0x70, 0x3B)),                   false, 0, 0},
    {"Shift alone",             Named(0x10, 0x2A, true),                       false, 0, 0},
    {"Ctrl alone",              Named(0x11, 0x1D, false, true),                false, 0, 0},
    {"Alt alone",               Named(0x12, 0x38, false, false, true),         false, 0, 0},
    {"Alt released alone",      Released(Named(0x12, 0x38)),                   false, 0, 0},
    {"Caps Lock",               Named(0x14, 0x3A),                             false, 0, 0},
    {"the Windows key",         Named(0x5B, 0x5B),                             false, 0, 0},
    // The interrupt key is no PC key, with the character of Ctrl-C or without.
    {"Ctrl+Pause (VK_CANCEL)",  Named(0x03, 0x45, false, true),                false, 0, 0},
    {"Ctrl+Break with a 3",     With(Char(3, 0x03, 0x46), false, true, false), false, 0, 0},
};
// clang-format on

TEST(ConsoleKeys, EachPressGivesThePcKey) {
  // PcKeyOf gets one event at a time, so the surrogate rows are judged apart: 0xD83D expects no
  // key and 0xDE00 expects '?', which makes one key for the pair. A row marked false expects no
  // key, unlike a true row whose first code is 0.
  testing_keys::ExpectEachPress<ConsoleKeyEvent>(kPresses, [](const ConsoleKeyEvent& event) { return PcKeyOf(event); });
}

struct Interrupt {
  const char* what;
  ConsoleKeyEvent event;
  // True in the rows where virtual key 0x03 goes down with Ctrl held, with Alt or without, at scan
  // code 0x45 or 0x46. The character does not decide it: Ctrl-C also carries 3, but its virtual
  // key is 'C', so it expects false.
  bool isInterrupt;
};

// clang-format off
const Interrupt kInterrupts[] = {
    // Ctrl+Pause as wine's console window gives it: VK_CANCEL with Ctrl, scan code 0x45.
    {"Ctrl+Pause",               Named(0x03, 0x45, false, true),                true},
    {"Ctrl+Break with a 3",      With(Char(3, 0x03, 0x46), false, true, false), true},
    {"Ctrl+Alt+Pause",           Named(0x03, 0x45, false, true, true),          true},
    {"its release",              Released(Named(0x03, 0x45, false, true)),      false},
    {"Pause's release after it", Released(Named(0x13, 0x45)),                   false},
    {"VK_CANCEL without Ctrl",   Named(0x03, 0x45),                             false},
    {"Ctrl-C, an ordinary key",  With(Char(3, 'C', 0x2E), false, true, false),  false},
    {"Pause alone",              Named(0x13, 0x45),                             false},
    {"Ctrl+Pause as VK_PAUSE",   Named(0x13, 0x45, false, true),                false},
};
// clang-format on

TEST(ConsoleKeys, CtrlBreakAsAKeyIsTheInterruptKey) {
  for (const Interrupt& key : kInterrupts) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row, and the
    // row's text tells which one it was.
    EXPECT_EQ(console::IsInterruptKey(key.event), key.isInterrupt) << key.what;
  }
}

}  // namespace
