// A console window smaller than the game's 80 x 25: the message in the
// console's own cells, at the window's top left, and the window blanked.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "console/platform.h"
#include "console/small_window.h"

namespace console {

// The console's window: the part of its buffer that shows, by its top left
// cell in the buffer and its size. None when the console will not tell.
struct ShownWindow {
  COORD origin;
  WindowSize size;
};
std::optional<ShownWindow> WindowOf(HANDLE output);

// Fills the whole window with blank: the game's clears and the small
// window's. False when the console would not.
bool FillWindow(HANDLE output, const CHAR_INFO& blank);

// The small window on the console: its keys and end are console's.
class ConsoleSmallWindow final : public SmallWindow {
 public:
  ConsoleSmallWindow(Platform& console, HANDLE output);

  WindowSize Size() override;
  bool Show(const SmallWindowMessage& message) override;
  bool Blank() override;
  bool Write(std::string_view text) override;
  [[noreturn]] void Refuse(const char* why) override;

 private:
  HANDLE output_;
};

}  // namespace console
