// The program as shipped, with what wine cannot do from a terminal done by a
// thread of its own when the test asks (a file of that name appears in the
// working directory; it is taken away when that is done):
//   press-ctrl-break  calls the console's control handler as the system does
//                     for a real Ctrl-Break;
//   resize-console    spoils the top rows of the screen, as a resize may, and
//                     puts the resize event in the console's input.
#include <windows.h>

#include "console/windows/control_keys.h"
#include "run/run_display.h"

namespace {

bool Asked(const wchar_t* name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

// The file goes once the thing is done, so that the test knows it is.
void Done(const wchar_t* name) { DeleteFileW(name); }

void Resize() {
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD done = 0;
  FillConsoleOutputCharacterW(output, L'X', 80 * 3, COORD{0, 0}, &done);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
  WriteConsoleInputW(input, &record, 1, &done);
  CloseHandle(input);
  CloseHandle(output);
}

DWORD WINAPI DoWhatTheTestAsks(void*) {
  for (;;) {
    if (Asked(L"press-ctrl-break")) {
      console::OnControlKey(CTRL_BREAK_EVENT);
      Done(L"press-ctrl-break");
    }
    if (Asked(L"resize-console")) {
      Resize();
      Done(L"resize-console");
    }
    Sleep(10);
  }
}

}  // namespace

int main() {
  CreateThread(nullptr, 0, DoWhatTheTestAsks, nullptr, 0, nullptr);
  RunDisplay();
}
