// What a window too small for the game says, in the same words on every back
// end that waits for room. In order: kNeedsWindow; kThisOneIs and the window's
// size ("80 x 24."); kMakeItLarger, and the way to make room that only the
// console or terminal the game is in has, where there is one; kStartsWhenItFits;
// the ways out, which stay in the last row when rows are short.
#pragma once

#include <string_view>

#include "console/screen_model.h"

namespace console {

static_assert(kColumns == 80 && kRows == 25, "the first line names the size the game needs");
inline constexpr std::string_view kNeedsWindow = "quorvantelis needs a window of 80 x 25.";
inline constexpr std::string_view kThisOneIs = "This one is ";
inline constexpr std::string_view kMakeItLarger = "Make it larger, or its font smaller";
inline constexpr std::string_view kStartsWhenItFits = "The game starts as soon as it fits.";
// The ways out: the keys that leave, then the interrupt key, which ends the
// game there as it does at any time. Each keyboard names its own.
inline constexpr std::string_view kWaysOutOfATerminal = "Esc, q, Ctrl-C or Ctrl-\\ leaves.";
inline constexpr std::string_view kWaysOutOfTheWindowsConsole = "Esc, q, Ctrl-C or Ctrl-Break leaves.";

}  // namespace console
