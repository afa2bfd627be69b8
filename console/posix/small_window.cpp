#include "console/posix/small_window.h"

#include <string_view>

#include "console/screen_model.h"
#include "console/small_window.h"

namespace console {
namespace {

constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

bool Fits(TerminalSize size) {
  return size.columns == 0 || size.rows == 0 || (size.columns >= kColumns && size.rows >= kRows);
}

// Esc, q, Ctrl-C: the keys that leave. Every other key is dropped.
bool Leaves(PcKey key) { return key.code == 27 || key.code == 'q' || key.code == 'Q' || key.code == 3; }

std::string Number(int n) { return std::to_string(n); }

}  // namespace

std::string SmallWindowScreen(int columns, int rows) {
  const std::string lines[] = {
      std::string(kNeedsWindow),      std::string(kThisOneIs) + Number(columns) + " x " + Number(rows) + ".",
      std::string(kMakeItLarger),     "(in tmux: tmux set status off).",
      std::string(kStartsWhenItFits), std::string(kEscOrQLeaves),
  };
  constexpr int kLines = static_cast<int>(std::size(lines));
  std::string out(kClear);
  // Nothing is written in the last column, where a terminal could wrap; when
  // rows are short, the way out keeps the last of them.
  const auto width = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
  const int shown = rows < kLines ? rows : kLines;
  for (int row = 1; row <= shown; ++row) {
    const int line = row == shown ? kLines - 1 : row - 1;
    out += "\x1b[" + Number(row) + "H" + lines[line].substr(0, width);
  }
  return out;
}

RoomWait WaitForRoom(const RoomWaitTerminal& terminal) {
  bool drawn = false;
  // Leaving, the message goes: the shell's prompt comes back on a clear screen.
  auto leave = [&] {
    if (drawn) terminal.write(kClear);
    return RoomWait::kLeft;
  };
  TerminalSize shown;
  bool repaint = false;
  for (;;) {
    const TerminalSize size = terminal.size();
    if (Fits(size)) break;
    // A resize, or going on after a stop (when the shell may have drawn over
    // the message): drawn anew.
    if (!drawn || repaint || size.columns != shown.columns || size.rows != shown.rows) {
      if (!terminal.write(SmallWindowScreen(size.columns, size.rows))) return RoomWait::kHungUp;
      drawn = true;
      shown = size;
    }
    repaint = false;
    switch (terminal.keys.WaitForKey(kForever)) {
      case Wake::Interrupt: return leave();
      case Wake::Repaint: repaint = true; break;
      case Wake::Deadline: break;
      case Wake::Input: {
        const PcKey key = terminal.keys.ReadKey();
        if (key.gone) return RoomWait::kHungUp;
        if (Leaves(key)) return leave();
        break;
      }
    }
  }
  if (drawn) {
    // The message goes, and so do the keys typed while it showed.
    if (!terminal.write(kClear)) return RoomWait::kHungUp;
    terminal.keys.DiscardKeys();
  }
  return drawn ? RoomWait::kGrown : RoomWait::kFits;
}

}  // namespace console
