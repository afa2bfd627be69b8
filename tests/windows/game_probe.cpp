// The program as shipped, with what wine cannot do from a terminal done by a
// thread of its own when the test asks (a file of that name appears in the
// working directory; it is taken away when that is done):
//   press-ctrl-break  calls the console's control handler as the system does
//                     for a real Ctrl-Break;
//   type-ctrl-c       puts Ctrl-C in the console's input as a console window
//                     gives it: a key event with the character 3, Ctrl held;
//   type-ctrl-pause   puts Ctrl+Pause there as wine's console window gives it:
//                     VK_CANCEL with Ctrl held, no character;
//   resize-console    spoils the top three rows of the screen, as a resize may, and
//                     puts the resize event in the console's input;
//   grow-console      types a key, then makes the console's window 80 x 25 (wine
//                     does not follow a terminal that grows).
// With the argument key-wait, in place of the game: a line drawn and one key
// waited for with nothing blinking, so that nothing but the key or Ctrl-Break
// can end the wait; status 0 after a key.
#include <windows.h>

#include <cstring>

#include "console/console.h"
#include "console/windows/break_key.h"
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

// One key event as wine's console window gives it.
INPUT_RECORD Key(bool down, WORD virtualKey, WORD scanCode, wchar_t character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

template <size_t n>
void Type(const INPUT_RECORD (&records)[n]) {
  const HANDLE input = OpenConsole(L"CONIN$");
  DWORD done = 0;
  WriteConsoleInputW(input, records, n, &done);
  CloseHandle(input);
}

// Ctrl pressed, the key, Ctrl released, the key released: the order wine's window gives.
constexpr WORD kCtrl = 0x11, kCtrlScan = 0x1D;

void TypeCtrlC() {
  const INPUT_RECORD keys[] = {
      Key(true, kCtrl, kCtrlScan, 0, LEFT_CTRL_PRESSED),
      Key(true, 'C', 0x2E, 3, LEFT_CTRL_PRESSED),
      Key(false, kCtrl, kCtrlScan, 3, 0),
      Key(false, 'C', 0x2E, 0, 0),
  };
  Type(keys);
}

void TypeCtrlPause() {
  const INPUT_RECORD keys[] = {
      Key(true, kCtrl, kCtrlScan, 0, LEFT_CTRL_PRESSED),
      Key(true, VK_CANCEL, 0x45, 0, LEFT_CTRL_PRESSED),
      Key(false, kCtrl, kCtrlScan, 0, 0),
      Key(false, VK_PAUSE, 0x45, 0, 0),
  };
  Type(keys);
}

void TypeAndGrow() {
  const INPUT_RECORD typed[] = {Key(true, 'X', 0x2D, L'x', 0), Key(false, 'X', 0x2D, L'x', 0)};
  Type(typed);
  const HANDLE output = OpenConsole(L"CONOUT$");
  SetConsoleScreenBufferSize(output, COORD{80, 25});
  const SMALL_RECT window{0, 0, 79, 24};
  SetConsoleWindowInfo(output, TRUE, &window);
  CloseHandle(output);
}

DWORD WINAPI DoWhatTheTestAsks(void*) {
  for (;;) {
    if (Asked(L"press-ctrl-break")) {
      console::OnControlKey(CTRL_BREAK_EVENT);
      Done(L"press-ctrl-break");
    }
    if (Asked(L"type-ctrl-c")) {
      TypeCtrlC();
      Done(L"type-ctrl-c");
    }
    if (Asked(L"type-ctrl-pause")) {
      TypeCtrlPause();
      Done(L"type-ctrl-pause");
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

void KeyWait() {
  ConsoleStart();
  ConsoleClear();
  ConsolePutText("waiting for a key");
  ConsoleNewLine();
  ConsoleEndWrite();
  ConsoleTakeKey();
  ConsoleExit(0);
}

}  // namespace

int main(int argc, char** argv) {
  CreateThread(nullptr, 0, DoWhatTheTestAsks, nullptr, 0, nullptr);
  if (argc == 2 && std::strcmp(argv[1], "key-wait") == 0) KeyWait();
  RunDisplay();
}
