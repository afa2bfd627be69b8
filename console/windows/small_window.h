// A console window smaller than the game's 80 x 25: a short message in the
// window there is, kept current, until the window has room or the player leaves.
#pragma once

#include <windows.h>

namespace console {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

WindowSize WindowSizeOf(HANDLE output);

// Returns at once when the window is large enough, and otherwise when it has
// grown so; false when Esc, Q, Ctrl-C or Ctrl-Break asked to leave instead.
// Keys pressed while it waits are not passed on; when it has grown, the
// window is blank.
bool WaitForRoom(HANDLE input, HANDLE output, HANDLE wake);

}  // namespace console
