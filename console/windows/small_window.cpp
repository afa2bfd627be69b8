#include "console/windows/small_window.h"

#include <cstdio>

#include "console/screen_model.h"

namespace console {
namespace {

// A resize shows as an input event only where it changes the console's
// buffer; a window over a tall buffer is looked at this often instead.
constexpr Nanos kSizeCheck = 250'000'000;

// The console's own way to make room, and the ways out in its keys.
constexpr std::string_view kRoomHint = "(in a console window: Properties, Layout).";
constexpr std::string_view kWaysOut = "Esc, q, Ctrl-C or Ctrl-Break leaves.";

}  // namespace

std::optional<ShownWindow> WindowOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
  const SMALL_RECT& shown = info.srWindow;
  return ShownWindow{{shown.Left, shown.Top}, {shown.Right - shown.Left + 1, shown.Bottom - shown.Top + 1}};
}

bool FillWindow(HANDLE output, const CHAR_INFO& blank) {
  const auto window = WindowOf(output);
  if (!window) return false;
  const auto width = static_cast<DWORD>(window->size.columns);
  for (int row = 0; row < window->size.rows; ++row) {
    const COORD at{window->origin.X, static_cast<SHORT>(window->origin.Y + row)};
    DWORD done = 0;
    if (!FillConsoleOutputCharacterW(output, blank.Char.UnicodeChar, width, at, &done) ||
        !FillConsoleOutputAttribute(output, blank.Attributes, width, at, &done)) {
      return false;
    }
  }
  return true;
}

ConsoleSmallWindow::ConsoleSmallWindow(Platform& console, HANDLE output)
    : SmallWindow(console, kRoomHint, kWaysOut, kSizeCheck), output_(output) {}

WindowSize ConsoleSmallWindow::Size() {
  const auto window = WindowOf(output_);
  return window ? window->size : WindowSize{};
}

// The message and the echo are ASCII: the console's characters whatever its code page.
bool ConsoleSmallWindow::Show(const SmallWindowMessage& message) {
  const auto window = WindowOf(output_);
  if (!Blank() || !window) return false;
  const COORD origin = window->origin;
  for (int row = 0; row < message.count; ++row) {
    const std::string_view line = message.lines[row];
    DWORD done = 0;
    const COORD at{origin.X, static_cast<SHORT>(origin.Y + row)};
    if (!WriteConsoleOutputCharacterA(output_, line.data(), static_cast<DWORD>(line.size()), at, &done)) return false;
  }
  // The cursor rests under the message, where there is a row for it.
  const int rest = message.count < window->size.rows ? message.count : 0;
  SetConsoleCursorPosition(output_, COORD{origin.X, static_cast<SHORT>(origin.Y + rest)});
  return true;
}

bool ConsoleSmallWindow::Blank() {
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kStartAttribute;
  const auto window = WindowOf(output_);
  if (!FillWindow(output_, blank)) return false;
  SetConsoleCursorPosition(output_, window ? window->origin : COORD{0, 0});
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
