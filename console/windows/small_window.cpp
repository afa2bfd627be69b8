#include "console/windows/small_window.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "console/screen_model.h"
#include "console/small_window_lines.h"
#include "console/windows/console_keys.h"
#include "console/windows/control_keys.h"
#include "console/windows/key_event.h"

namespace console {
namespace {

// A resize shows as an input event only where it changes the console's
// buffer; a window over a tall buffer is looked at this often instead.
constexpr DWORD kSizeCheckMs = 250;

bool HasRoom(WindowSize size) { return size.columns >= kColumns && size.rows >= kRows; }

// Blanks the whole window in the start's colours, the cursor at its top left.
void BlankWindow(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const SMALL_RECT window = info.srWindow;
  const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(output, L' ', width, COORD{window.Left, row}, &done);
    FillConsoleOutputAttribute(output, kStartAttribute, width, COORD{window.Left, row}, &done);
  }
  SetConsoleCursorPosition(output, COORD{window.Left, window.Top});
}

void WriteLine(HANDLE output, std::string_view line, int columns, COORD at) {
  wchar_t wide[80];
  DWORD length = 0;
  while (length < line.size() && length < static_cast<DWORD>(columns) && length < std::size(wide)) {
    wide[length] = static_cast<wchar_t>(line[length]);
    ++length;
  }
  DWORD done = 0;
  WriteConsoleOutputCharacterW(output, wide, length, at, &done);
}

void ShowMessage(HANDLE output, WindowSize size) {
  BlankWindow(output);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const COORD origin{info.srWindow.Left, info.srWindow.Top};
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, "%.*s%d x %d.", static_cast<int>(kThisOneIs.size()), kThisOneIs.data(),
                size.columns, size.rows);
  const std::string_view lines[] = {
      kNeedsWindow,      sizes,
      kMakeItLarger,     "(in a console window: Properties, Layout).",
      kStartsWhenItFits, kWaysOutOfTheWindowsConsole,
  };
  constexpr int kLines = static_cast<int>(std::size(lines));
  // When rows are short, the way out keeps the last of them.
  const int shown = size.rows < kLines ? size.rows : kLines;
  for (int row = 0; row < shown; ++row) {
    const int line = row == shown - 1 ? kLines - 1 : row;
    WriteLine(output, lines[line], size.columns, COORD{origin.X, static_cast<SHORT>(origin.Y + row)});
  }
  SetConsoleCursorPosition(output, COORD{origin.X, static_cast<SHORT>(origin.Y + (shown < size.rows ? shown : 0))});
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

RoomWait WaitForRoom(HANDLE input, HANDLE output, HANDLE wake) {
  WindowSize shown = WindowSizeOf(output);
  if (HasRoom(shown)) return RoomWait::Room;
  ShowMessage(output, shown);
  for (;;) {
    if (InterruptPressed()) return RoomWait::Interrupted;
    if (TakeCtrlC()) return RoomWait::Left;
    const WindowSize now = WindowSizeOf(output);
    if (HasRoom(now)) {
      // The message goes, and so do the keys typed while it showed.
      BlankWindow(output);
      FlushConsoleInputBuffer(input);
      return RoomWait::Room;
    }
    if (now.columns != shown.columns || now.rows != shown.rows) {
      shown = now;
      ShowMessage(output, shown);
    }
    HANDLE handles[] = {input, wake};
    WaitForMultipleObjects(2, handles, FALSE, kSizeCheckMs);
    INPUT_RECORD record{};
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(input, &count) && count > 0 && ReadConsoleInputW(input, &record, 1, &count)) {
      if (record.EventType != KEY_EVENT) continue;
      if (IsInterruptKey(KeyEventOf(record.Event.KeyEvent))) NoteInterrupt();
      if (InterruptPressed()) return RoomWait::Interrupted;
      if (AsksToLeave(record.Event.KeyEvent)) return RoomWait::Left;
    }
  }
}

}  // namespace console
