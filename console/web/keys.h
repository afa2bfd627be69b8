// A browser's key events as PC keys: a pure translation of what a
// KeyboardEvent says (its code, its key and the modifiers held), kept free of
// the browser so that it is checked on any machine.
#pragma once

#include <optional>
#include <string_view>

#include "console/platform.h"

namespace console {

// What a keydown event says, as far as the PC's key needs it.
struct PageKeyEvent {
  std::string_view code;  // the key's place on the keyboard: "KeyA", "Digit1", "ArrowUp", ...
  std::string_view key;   // what it gives: a character as UTF-8, or a name ("Enter", "F1", "Shift")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The PC key of a key press; none for a modifier on its own, a dead key, a
// key the PC does not have, or one the browser could not name. A character
// gives its code page 437 code ('?' where it has none), a key without one
// its PC scan code; Alt with a letter or a digit gives the scan code of its
// key, Ctrl with a letter its control code.
std::optional<PcKey> PcKeyOf(const PageKeyEvent& event);

}  // namespace console
