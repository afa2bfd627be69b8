// The program as shipped, with what wine cannot do from a terminal done by a
// thread of its own when the test asks (a file of that name appears in the
// working directory; it is taken away when that is done):
//   press-ctrl-break  calls the console's control handler as the system does
//                     for a real Ctrl-Break;
//   resize-console    spoils the top three rows of the screen, as a resize may, and
//                     puts the resize event in the console's input;
//   grow-console      types a key, then makes the console's window 80 x 25 (wine
//                     does not follow a terminal that grows).
#include <windows.h>

#include "console/windows/control_keys.h"
#include "run/run_display.h"

namespace {

bool Asked(const wchar_t* name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

// The file goes once the thing is done, so that the test knows it is.
void Done(const wchar_t* name) { DeleteFileW(name); }

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

void Resize() {
  const HANDLE input = OpenConsole(L"CONIN$");
  const HANDLE output = OpenConsole(L"CONOUT$");
  DWORD done = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  FillConsoleOutputCharacterW(output, L'X', static_cast<DWORD>(info.dwSize.X) * 3, COORD{0, 0}, &done);
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
  WriteConsoleInputW(input, &record, 1, &done);
  CloseHandle(input);
  CloseHandle(output);
}

void TypeAndGrow() {
  const HANDLE input = OpenConsole(L"CONIN$");
  const HANDLE output = OpenConsole(L"CONOUT$");
  INPUT_RECORD typed[2]{};
  for (INPUT_RECORD& record : typed) {
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'X';
    record.Event.KeyEvent.uChar.UnicodeChar = L'x';
  }
  typed[0].Event.KeyEvent.bKeyDown = TRUE;
  DWORD done = 0;
  WriteConsoleInputW(input, typed, 2, &done);
  SetConsoleScreenBufferSize(output, COORD{80, 25});
  const SMALL_RECT window{0, 0, 79, 24};
  SetConsoleWindowInfo(output, TRUE, &window);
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
    if (Asked(L"grow-console")) {
      TypeAndGrow();
      Done(L"grow-console");
    }
    Sleep(10);
  }
}

}  // namespace

int main() {
  CreateThread(nullptr, 0, DoWhatTheTestAsks, nullptr, 0, nullptr);
  RunDisplay();
}
