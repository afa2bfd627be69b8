#include "console/windows/small_window.h"

#include <cstdio>

#include "console/screen_model.h"

namespace console {
namespace {

// A resize shows as an input event only where it changes the console's
// buffer; a window over a tall buffer is looked at this often instead.
constexpr Nanos kSizeCheck = 250'000'000;

COORD WindowOrigin(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return COORD{0, 0};
  return COORD{info.srWindow.Left, info.srWindow.Top};
}

}  // namespace

bool FillWindow(HANDLE output, const CHAR_INFO& blank) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  const SMALL_RECT window = info.srWindow;
  const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    const COORD at{window.Left, row};
    DWORD done = 0;
    if (!FillConsoleOutputCharacterW(output, blank.Char.UnicodeChar, width, at, &done) ||
        !FillConsoleOutputAttribute(output, blank.Attributes, width, at, &done)) {
      return false;
    }
  }
  return true;
}

ConsoleSmallWindow::ConsoleSmallWindow(Platform& console, HANDLE output)
    : SmallWindow(console, "(in a console window: Properties, Layout).", kWaysOutOfTheWindowsConsole, kSizeCheck),
      output_(output) {}

WindowSize ConsoleSmallWindow::Size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// The message and the echo are ASCII: the console's characters whatever its code page.
bool ConsoleSmallWindow::Show(const SmallWindowMessage& message) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!Blank() || !GetConsoleScreenBufferInfo(output_, &info)) return false;
  const SMALL_RECT window = info.srWindow;
  for (int row = 0; row < message.count; ++row) {
    const std::string_view line = message.lines[row];
    DWORD done = 0;
    const COORD at{window.Left, static_cast<SHORT>(window.Top + row)};
    if (!WriteConsoleOutputCharacterA(output_, line.data(), static_cast<DWORD>(line.size()), at, &done)) return false;
  }
  // The cursor rests under the message, where there is a row for it.
  const int rest = message.count <= window.Bottom - window.Top ? message.count : 0;
  SetConsoleCursorPosition(output_, COORD{window.Left, static_cast<SHORT>(window.Top + rest)});
  return true;
}

bool ConsoleSmallWindow::Blank() {
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kStartAttribute;
  if (!FillWindow(output_, blank)) return false;
  SetConsoleCursorPosition(output_, WindowOrigin(output_));
  return true;
}

bool ConsoleSmallWindow::Write(std::string_view text) {
  DWORD written = 0;
  return WriteConsoleA(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

void ConsoleSmallWindow::Refuse(const char* why) {
  std::fprintf(stderr, "quorvantelis: %s\n", why);
  platform().Exit(kExitCannotStart);
  __builtin_trap();  // a platform's Exit never returns
}

}  // namespace console
