// The page's key events as the PC's keys: one table of presses, as chromium
// reports them (KeyboardEvent's code and key, the modifiers held).
#include "console/web/keys.h"

#include <gtest/gtest.h>

#include "tests/support/key_presses.h"

namespace {

using console::PageKeyEvent;
using console::PcKeyOf;

using Press = testing_keys::Press<PageKeyEvent>;

// Makes one row's event from constants. The modifiers come last and default to not held, so a
// plain key needs two arguments, while one held with Ctrl alone must spell out the Shift before
// it: Key("KeyC", "c", false, true). The two strings have the same type, as do the three flags, so
// a swapped pair still compiles and quietly tests another press. Characters beyond ASCII are given
// as their UTF-8 bytes: "\xC3\xA9" is one character, expected as 130.
constexpr PageKeyEvent Key(const char* code, const char* key, bool shift = false, bool ctrl = false, bool alt = false) {
  // The values go in by position, so this order must stay that of PageKeyEvent: if two of its
  // flags changed places there, this would still compile, and the Ctrl rows would test another
  // modifier. Nothing is worked out from the flags either. A capital has to be given both as "X"
  // and with shift true, as the browser reports it, and a row may pair any key with any modifiers,
  // as AltGr's "@" does with Ctrl and Alt.
  return PageKeyEvent{code, key, shift, ctrl, alt};
}

// clang-format off
const Press kPresses[] = {
    {"a letter",                  Key("KeyX", "x"),                          true, 'x', 0},
    {"a capital",                 Key("KeyX", "X", true),                    true, 'X', 0},
    {"the space bar (and a tap)", Key("Space", " "),                         true, ' ', 0},
    {"Enter",                     Key("Enter", "Enter"),                     true, 13, 0},
    {"Ctrl-Enter",                Key("Enter", "Enter", false, true),        true, 10, 0},
    {"Esc",                       Key("Escape", "Escape"),                   true, 27, 0},
    {"Backspace",                 Key("Backspace", "Backspace"),             true, 8, 0},
    {"Tab",                       Key("Tab", "Tab"),                         true, 9, 0},
    {"Shift-Tab",                 Key("Tab", "Tab", true),                   true, 0, 0x0F},
    {"Ctrl-C as a key",           Key("KeyC", "c", false, true),             true, 3, 0},
    {"Ctrl-Shift-C",              Key("KeyC", "C", true, true),              true, 3, 0},
    {"Ctrl-[",                    Key("BracketLeft", "[", false, true),      true, 27, 0},
    // A layout whose letter there is no Latin one: the key's place names it.
    {"Ctrl with a Cyrillic letter", Key("KeyC", "\xD1\x81", false, true),   true, 3, 0},
    {"a code page 437 letter",    Key("KeyE", "\xC3\xA9"),                   true, 130, 0},
    {"a line-drawing glyph",      Key("", "\xE2\x95\x94"),                   true, 201, 0},
    {"a character without one",   Key("KeyE", "\xE2\x82\xAC"),               true, '?', 0},
    {"one outside the BMP",       Key("", "\xF0\x9F\x98\x80"),               true, '?', 0},
    {"Alt-X",                     Key("KeyX", "x", false, false, true),      true, 0, 0x2D},
    // On a Mac, Option-Q gives oe: the key's place is what counts.
    {"Alt-Q giving another character", Key("KeyQ", "\xC5\x93", false, false, true), true, 0, 0x10},
    {"Alt-1",                     Key("Digit1", "1", false, false, true),    true, 0, 0x78},
    {"Alt with a key of no code of its own", Key("Comma", ",", false, false, true), true, ',', 0},
    {"AltGr (Ctrl-Alt) @",        Key("KeyQ", "@", false, true, true),       true, '@', 0},
    {"F1",                        Key("F1", "F1"),                           true, 0, 0x3B},
    {"Shift-F1",                  Key("F1", "F1", true),                     true, 0, 0x54},
    {"Ctrl-F1",                   Key("F1", "F1", false, true),              true, 0, 0x5E},
    {"Alt-F1",                    Key("F1", "F1", false, false, true),       true, 0, 0x68},
    {"F12",                       Key("F12", "F12"),                         true, 0, 0x86},
    {"Up",                        Key("ArrowUp", "ArrowUp"),                 true, 0, 0x48},
    {"Ctrl-Alt-Up, ctrl wins",    Key("ArrowUp", "ArrowUp", false, true, true), true, 0, 0x8D},
    {"the keypad's Home",         Key("Numpad7", "Home"),                    true, 0, 0x47},
    {"the keypad's 7 with Num Lock", Key("Numpad7", "7"),                    true, '7', 0},
    {"the keypad's centre",       Key("Numpad5", "Clear"),                   true, 0, 0x4C},
    {"Delete",                    Key("Delete", "Delete"),                   true, 0, 0x53},
    {"Page Down",                 Key("PageDown", "PageDown"),               true, 0, 0x51},
    {"Shift alone",               Key("ShiftLeft", "Shift", true),           false, 0, 0},
    {"Ctrl alone",                Key("ControlLeft", "Control", false, true), false, 0, 0},
    {"Alt alone",                 Key("AltLeft", "Alt", false, false, true), false, 0, 0},
    {"the Windows key",           Key("MetaLeft", "Meta"),                   false, 0, 0},
    {"Caps Lock",                 Key("CapsLock", "CapsLock"),               false, 0, 0},
    {"a dead key",                Key("BracketLeft", "Dead"),                false, 0, 0},
    {"a key the browser cannot name", Key("", "Unidentified"),               false, 0, 0},
    {"F13, which the PC lacks",   Key("F13", "F13"),                         false, 0, 0},
    {"nothing at all",            Key("", ""),                               false, 0, 0},
    {"an overlong slash, no character", Key("Slash", "\xC0\xAF"),            false, 0, 0},
};
// clang-format on

TEST(PageKeys, EachPressGivesThePcKey) {
  // The lambda hands each event to PcKeyOf with no state between calls, so no row depends on one
  // before it. After the event a row holds whether a PC key is expected, then its two numbers.
  // Where one is, exactly one number is nonzero: Ctrl-C is 3 and 0, a character, while Alt-X is 0
  // and 0x2D, an extended key told by its second number. Where none is, as for Shift alone, both
  // are 0. A new row should keep to this.
  testing_keys::ExpectEachPress<PageKeyEvent>(kPresses, [](const PageKeyEvent& event) { return PcKeyOf(event); });
}

}  // namespace
