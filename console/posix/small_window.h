// A window too small for the game, on a terminal: the message in the
// terminal's bytes, and the way to make room of a multiplexer the program
// runs inside.
#pragma once

#include <string>
#include <string_view>

#include "console/small_window.h"

namespace console {

// The whole window blank in the terminal's own colours, the cursor at its top left.
inline constexpr std::string_view kBlankWindow = "\x1b[0m\x1b[H\x1b[2J";

// The window blanked, then each of the message's lines at its row.
std::string SmallWindowBytes(const SmallWindowMessage& message);

// The ways out of the wait, in a terminal's keys.
extern const std::string_view kWaysOutOfATerminal;

// The hint of the terminal the program runs in, told by the variables each
// multiplexer sets for the programs inside it ($TMUX, $STY); empty in any
// other.
std::string_view RoomHint();

}  // namespace console
