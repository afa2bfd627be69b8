// The program as shipped, with what wine cannot do from a terminal done by a
// thread of its own when the test asks (a file of that name appears in the
// working directory; it is taken away when that is done):
//   press-ctrl-break  calls the console's control handler as the system does
//                     for a real Ctrl-Break;
//   type-ctrl-c       puts Ctrl-C in the console's input as a console window
//                     gives it: a key event with the character 3, Ctrl held;
//   type-ctrl-pause   puts Ctrl+Pause there as wine's console window gives it:
//                     VK_CANCEL with Ctrl held, no character;
//   type-x-ctrl-pause puts x there, then Ctrl+Pause, both at once;
//   resize-console    spoils the top three rows of the screen, as a resize may, and
//                     puts the resize event in the console's input;
//   grow-console      types a key, then makes the console's window 80 x 25 (wine
//                     does not follow a terminal that grows);
//   read-cells        writes the console's cells into cells.txt (console_cells.h).
// With the argument key-wait, in place of the game: a line drawn and one key
// waited for with nothing blinking, so that nothing but the key or Ctrl-Break
// can end the wait; status 0 after a key. In place of the game too, for a
// batch file to call after it, with a file's name: cells writes the
// console's cells into that file, keys the characters of the key presses
// waiting in the console's input.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/console.h"
#include "console/windows/break_key.h"
#include "run/run_display.h"
#include "tests/windows/console_cells.h"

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

void Type(const INPUT_RECORD* records, DWORD count) {
  const HANDLE input = OpenConsole(L"CONIN$");
  DWORD done = 0;
  WriteConsoleInputW(input, records, count, &done);
  CloseHandle(input);
}

template <size_t n>
void Type(const INPUT_RECORD (&records)[n]) {
  Type(records, n);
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

INPUT_RECORD X(bool down) { return Key(down, 'X', 0x2D, L'x', 0); }

void TypeCtrlPause(bool afterX) {
  const INPUT_RECORD keys[] = {
      X(true),
      X(false),
      Key(true, kCtrl, kCtrlScan, 0, LEFT_CTRL_PRESSED),
      Key(true, VK_CANCEL, 0x45, 0, LEFT_CTRL_PRESSED),
      Key(false, kCtrl, kCtrlScan, 0, 0),
      Key(false, VK_PAUSE, 0x45, 0, 0),
  };
  const DWORD skipped = afterX ? 0 : 2;  // x's press and release
  Type(keys + skipped, std::size(keys) - skipped);
}

void TypeAndGrow() {
  const INPUT_RECORD typed[] = {X(true), X(false)};
  Type(typed);
  const HANDLE output = OpenConsole(L"CONOUT$");
  SetConsoleScreenBufferSize(output, COORD{80, 25});
  const SMALL_RECT window{0, 0, 79, 24};
  SetConsoleWindowInfo(output, TRUE, &window);
  CloseHandle(output);
}

bool WriteCells(const char* path) {
  const HANDLE output = OpenConsole(L"CONOUT$");
  const bool written = WriteConsoleCells(output, path);
  CloseHandle(output);
  return written;
}

// The characters of the key presses waiting in the console's input, as
// UTF-16 codes in hex, a space apart: what the shell is left to read.
bool WriteWaitingKeys(const char* path) {
  const HANDLE input = OpenConsole(L"CONIN$");
  static INPUT_RECORD records[256];
  DWORD count = 0;
  const bool peeked = PeekConsoleInputW(input, records, static_cast<DWORD>(std::size(records)), &count) != 0;
  CloseHandle(input);
  FILE* file = peeked ? std::fopen(path, "w") : nullptr;
  if (file == nullptr) return false;
  for (DWORD i = 0; i < count; ++i) {
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar != 0) {
      std::fprintf(file, "%04x ", static_cast<unsigned>(key.uChar.UnicodeChar));
    }
  }
  return std::fclose(file) == 0;
}

// What the test may ask, by the name of the file it asks with.
struct Ask {
  const wchar_t* name;
  void (*done)();
};
const Ask kAsks[] = {
    {L"press-ctrl-break", [] { console::OnControlKey(CTRL_BREAK_EVENT); }},
    {L"type-ctrl-c", TypeCtrlC},
    {L"type-ctrl-pause", [] { TypeCtrlPause(false); }},
    {L"type-x-ctrl-pause", [] { TypeCtrlPause(true); }},
    {L"resize-console", Resize},
    {L"grow-console", TypeAndGrow},
    {L"read-cells", [] { WriteCells("cells.txt"); }},
};

DWORD WINAPI DoWhatTheTestAsks(void*) {
  for (;;) {
    for (const Ask& ask : kAsks) {
      if (Asked(ask.name)) {
        ask.done();
        Done(ask.name);
      }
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
  if (argc == 3 && std::strcmp(argv[1], "cells") == 0) return WriteCells(argv[2]) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "keys") == 0) return WriteWaitingKeys(argv[2]) ? 0 : 1;
  CreateThread(nullptr, 0, DoWhatTheTestAsks, nullptr, 0, nullptr);
  if (argc == 2 && std::strcmp(argv[1], "key-wait") == 0) KeyWait();
  RunDisplay();
}
