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

enum class RoomWait {
  Room,         // the window is large enough, at once or since it grew
  Left,         // Esc, Q or Ctrl-C asked to leave
  Interrupted,  // Ctrl-Break, as the control event or as a key
};

// Returns at once when the window is large enough, and otherwise when it has
// grown so or the player left. Keys pressed while it waits are not passed
// on; when it has grown, the window is blank.
RoomWait WaitForRoom(HANDLE input, HANDLE output, HANDLE wake);

}  // namespace console
