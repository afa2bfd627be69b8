#include "console/start_wait.h"

#include <cstdlib>
#include <string_view>

#include "console/screen_model.h"
#include "console/small_window_lines.h"

namespace console {
namespace {

constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

bool Fits(TerminalSize size) {
  return size.columns == 0 || size.rows == 0 || (size.columns >= kColumns && size.rows >= kRows);
}

// Esc, q, Ctrl-C: the keys that leave. Every other key is dropped, and the
// interrupt key comes as a signal.
bool Leaves(PcKey key) { return key.code == 27 || key.code == 'q' || key.code == 'Q' || key.code == 3; }

std::string Number(int n) { return std::to_string(n); }

// A multiplexer's own way to make room: the row its status line takes.
struct Hint {
  const char* variable;  // set for the programs inside it
  std::string_view line;
};
constexpr Hint kHints[] = {
    {"TMUX", "(in tmux: tmux set status off)."},
    {"STY", "(in GNU screen: a caption or hardstatus line takes a row)."},
};

}  // namespace

std::string_view RoomHint() {
  for (const Hint& hint : kHints) {
    const char* value = std::getenv(hint.variable);
    if (value != nullptr && *value != '\0') return hint.line;
  }
  return {};
}

std::string SmallWindowScreen(int columns, int rows, std::string_view hint) {
  std::string lines[6];
  int count = 0;
  lines[count++] = std::string(kNeedsWindow);
  lines[count++] = std::string(kThisOneIs) + Number(columns) + " x " + Number(rows) + ".";
  if (hint.empty()) {
    lines[count++] = std::string(kMakeItLarger) + ".";
  } else {
    lines[count++] = std::string(kMakeItLarger);
    lines[count++] = std::string(hint);
  }
  lines[count++] = std::string(kStartsWhenItFits);
  lines[count++] = std::string(kWaysOutOfATerminal);
  std::string out(kClear);
  // Nothing is written in the last column, where a terminal could wrap; when
  // rows are short, the way out keeps the last of them.
  const auto width = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
  const int shown = rows < count ? rows : count;
  for (int row = 1; row <= shown; ++row) {
    const int line = row == shown ? count - 1 : row - 1;
    out += "\x1b[" + Number(row) + "H" + lines[line].substr(0, width);
  }
  return out;
}

RoomWait WaitForRoom(const RoomWaitTerminal& terminal) {
  bool drawn = false;
  // Leaving, the message goes: the shell's prompt comes back on a clear screen.
  auto leave = [&](RoomWait how) {
    if (drawn) terminal.write(kClear);
    return how;
  };
  TerminalSize shown;
  bool repaint = false;
  for (;;) {
    const TerminalSize size = terminal.size();
    if (Fits(size)) break;
    // A resize, or going on after a stop (when the shell may have drawn over
    // the message): drawn anew.
    if (!drawn || repaint || size.columns != shown.columns || size.rows != shown.rows) {
      if (!terminal.write(SmallWindowScreen(size.columns, size.rows, terminal.hint))) return RoomWait::kHungUp;
      drawn = true;
      shown = size;
    }
    repaint = false;
    switch (terminal.keys.WaitForKey(kForever)) {
      case Wake::Interrupt: return leave(RoomWait::kInterrupted);
      case Wake::Repaint: repaint = true; break;
      case Wake::Deadline: break;
      case Wake::Input: {
        const PcKey key = terminal.keys.ReadKey();
        if (key.gone) return RoomWait::kHungUp;
        if (Leaves(key)) return leave(RoomWait::kLeft);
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
