// The program as shipped, with one thing more: when a file named
// press-ctrl-break appears in the working directory, a thread of its own
// calls the console's control handler as the system does for a real
// Ctrl-Break, which wine cannot send. The test decides the moment.
#include <windows.h>

#include "console/windows/control_keys.h"
#include "run/run_display.h"

namespace {

DWORD WINAPI PressCtrlBreakWhenTold(void*) {
  const wchar_t* const kTrigger = L"press-ctrl-break";
  for (;;) {
    if (GetFileAttributesW(kTrigger) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileW(kTrigger);
      console::OnControlKey(CTRL_BREAK_EVENT);
    }
    Sleep(10);
  }
}

}  // namespace

int main() {
  CreateThread(nullptr, 0, PressCtrlBreakWhenTold, nullptr, 0, nullptr);
  RunDisplay();
}
