// A window smaller than 80 x 25 at the start: a short message in the window
// it has (the size needed, the size it has, how to make room, how to leave),
// drawn anew on every resize, until the window is large enough.
#pragma once

#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/vt_terminal.h"

namespace console {

enum class RoomWait {
  kFits,         // large enough from the start (or its size is not known): nothing drawn
  kGrown,        // large enough after the message: the screen is blank, the keys typed meanwhile dropped
  kLeft,         // Esc, q or Ctrl-C: the message is gone
  kInterrupted,  // the interrupt key: the message is gone, the cursor at the top left
  kHungUp,       // the terminal went away
};

// What the wait works with: the terminal's own keys and waits (so a resize,
// a stop and the interrupt key wake it as they wake the console), its size,
// a way to write to it, and the way to make room that only the terminal the
// game runs in has (empty where there is none).
struct RoomWaitTerminal {
  Platform& keys;
  TerminalSize (*size)();
  bool (*write)(std::string_view bytes);
  std::string_view hint;
};

// On the terminal in the console's modes, the signal handlers installed.
// Returns at once when the window is large enough.
RoomWait WaitForRoom(const RoomWaitTerminal& terminal);

// What the message draws in a window of columns x rows: every line fits it.
std::string SmallWindowScreen(int columns, int rows, std::string_view hint);

// The hint of the terminal the program runs in, told by the variables each
// multiplexer sets for the programs inside it ($TMUX, $STY); empty in any
// other.
std::string_view RoomHint();

}  // namespace console
