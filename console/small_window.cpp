#include "console/small_window.h"

#include <cstdio>

namespace console {
namespace {

bool Fits(WindowSize size) {
  return size.columns == 0 || size.rows == 0 || (size.columns >= kColumns && size.rows >= kRows);
}

// Esc (by its character, or by its scan code where a console gives it none),
// q, Ctrl-C: the keys that leave. Every other key is dropped; the interrupt
// key wakes the wait by itself.
constexpr uint8_t kEscScanCode = 0x01;
bool Leaves(PcKey key) {
  return key.code == 27 || (key.code == 0 && key.second == kEscScanCode) || key.code == 'q' || key.code == 'Q' ||
         key.code == 3;
}

std::string_view Cut(std::string_view text, std::size_t width) {
  return {text.data(), text.size() < width ? text.size() : width};
}

}  // namespace

SmallWindowMessage::SmallWindowMessage(WindowSize size, std::string_view hint, std::string_view waysOut) {
  const int length = std::snprintf(sizeLine_, sizeof sizeLine_, "%.*s%d x %d.", static_cast<int>(kThisOneIs.size()),
                                   kThisOneIs.data(), size.columns, size.rows);
  const auto width = static_cast<std::size_t>(size.columns > 1 ? size.columns - 1 : 1);
  // When rows are short, the ways out keep the last of them.
  auto line = [&](std::string_view text) {
    if (count < size.rows - 1) lines[count++] = Cut(text, width);
  };
  line(kNeedsWindow);
  line(std::string_view(sizeLine_, length > 0 ? static_cast<std::size_t>(length) : 0));
  if (hint.empty()) {
    line(kMakeItLargerEnded);
  } else {
    line(kMakeItLarger);
    line(hint);
  }
  line(kStartsWhenItFits);
  if (count < size.rows) lines[count++] = Cut(waysOut, width);
}

namespace {

// The ends of the wait where the game does not start. The message, if drawn,
// goes first: the shell's prompt comes back on a blank window.
[[noreturn]] void EndWithoutRoom(SmallWindow& window, bool drawn, int status) {
  Platform& platform = window.platform();
  if (status == kExitTerminalLost) platform.Exit(kExitTerminalLost);
  if (drawn) window.Blank();  // a screen gone fails the write that follows, if any
  if (status == kExitCannotStart) window.Refuse(kLeftBeforeRoom);
  // As the interrupt key ends the game at any time: the keys typed ahead
  // dropped, "^C" and a line end at the cursor.
  platform.DiscardKeys();
  if (!window.Write("^C\r\n")) platform.Exit(kExitTerminalLost);
  platform.Exit(kExitInterrupted);
  __builtin_trap();  // a platform's Exit never returns
}

}  // namespace

void WaitForRoom(SmallWindow& window) {
  Platform& platform = window.platform();
  bool drawn = false;
  WindowSize shown;
  bool repaint = false;
  for (;;) {
    const WindowSize size = window.Size();
    if (Fits(size)) break;
    // A resize, or going on after a stop (when the shell may have drawn over
    // the message): drawn anew.
    if (!drawn || repaint || size.columns != shown.columns || size.rows != shown.rows) {
      if (!window.Show(SmallWindowMessage(size, window.hint(), window.waysOut()))) {
        EndWithoutRoom(window, drawn, kExitTerminalLost);
      }
      drawn = true;
      shown = size;
    }
    repaint = false;
    const Nanos until = window.lookEvery() == kForever ? kForever : platform.Now() + window.lookEvery();
    switch (platform.WaitForKey(until)) {
      case Wake::Interrupt: EndWithoutRoom(window, drawn, kExitInterrupted);
      case Wake::Repaint: repaint = true; break;
      case Wake::Deadline: break;
      case Wake::Input: {
        const PcKey key = platform.ReadKey();
        if (key.gone) EndWithoutRoom(window, drawn, kExitTerminalLost);
        if (Leaves(key)) EndWithoutRoom(window, drawn, kExitCannotStart);
        break;
      }
    }
  }
  if (drawn) {
    // The message goes, and so do the keys typed while it showed.
    if (!window.Blank()) platform.Exit(kExitTerminalLost);
    platform.DiscardKeys();
  }
}

}  // namespace console
