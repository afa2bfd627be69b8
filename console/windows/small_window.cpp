#include "console/windows/small_window.h"

#include <cstdio>

#include "console/screen_model.h"
#include "console/windows/console_keys.h"
#include "console/windows/control_keys.h"

namespace console {
namespace {

// A resize shows as an input event only where it changes the console's
// buffer; a window over a tall buffer is looked at this often instead.
constexpr DWORD kSizeCheckMs = 250;

bool HasRoom(WindowSize size) { return size.columns >= kColumns && size.rows >= kRows; }

void ShowMessage(HANDLE output, WindowSize size) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const COORD origin{info.srWindow.Left, info.srWindow.Top};
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, "This window is %d x %d.", size.columns, size.rows);
  const char* const lines[] = {
      "QUORVANTELIS needs a window of 80 x 25.",
      sizes,
      "Make the window larger to play",
      "(in a console window: Properties, Layout).",
      "Esc or Q leaves.",
  };
  DWORD done = 0;
  const DWORD cells = static_cast<DWORD>(size.columns) * static_cast<DWORD>(size.rows);
  FillConsoleOutputCharacterW(output, L' ', cells, origin, &done);
  FillConsoleOutputAttribute(output, kStartAttribute, cells, origin, &done);
  SHORT row = 0;
  for (const char* line : lines) {
    if (row >= size.rows) break;
    wchar_t wide[64];
    DWORD length = 0;
    while (line[length] != '\0' && length < static_cast<DWORD>(size.columns) && length < 64) {
      wide[length] = static_cast<wchar_t>(line[length]);
      ++length;
    }
    WriteConsoleOutputCharacterW(output, wide, length, COORD{origin.X, static_cast<SHORT>(origin.Y + row)}, &done);
    ++row;
  }
  SetConsoleCursorPosition(output, COORD{origin.X, static_cast<SHORT>(origin.Y + (row < size.rows ? row : 0))});
}

bool AsksToLeave(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return false;
  const wchar_t c = key.uChar.UnicodeChar;
  return key.wVirtualKeyCode == kVirtualKeyEscape || c == 27 || c == L'q' || c == L'Q' || c == 3;
}

}  // namespace

WindowSize WindowSizeOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

bool WaitForRoom(HANDLE input, HANDLE output, HANDLE wake) {
  WindowSize shown = WindowSizeOf(output);
  if (HasRoom(shown)) return true;
  ShowMessage(output, shown);
  for (;;) {
    if (InterruptPressed() || TakeCtrlC()) return false;
    const WindowSize now = WindowSizeOf(output);
    if (HasRoom(now)) return true;
    if (now.columns != shown.columns || now.rows != shown.rows) {
      shown = now;
      ShowMessage(output, shown);
    }
    HANDLE handles[] = {input, wake};
    WaitForMultipleObjects(2, handles, FALSE, kSizeCheckMs);
    INPUT_RECORD record{};
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(input, &count) && count > 0 && ReadConsoleInputW(input, &record, 1, &count)) {
      if (record.EventType == KEY_EVENT && AsksToLeave(record.Event.KeyEvent)) return false;
    }
  }
}

}  // namespace console
