#include "console/posix/small_window.h"

#include <cstdlib>
#include <string_view>

namespace console {
namespace {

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

// A terminal has no Ctrl-Break: Ctrl-\ is the interrupt key there.
const std::string_view kWaysOutOfATerminal = "Esc, q, Ctrl-C or Ctrl-\\ leaves.";

std::string_view RoomHint() {
  for (const Hint& hint : kHints) {
    const char* value = std::getenv(hint.variable);
    if (value != nullptr && *value != '\0') return hint.line;
  }
  return {};
}

std::string SmallWindowBytes(const SmallWindowMessage& message) {
  std::string out(kBlankWindow);
  for (int row = 0; row < message.count; ++row) {
    out += "\x1b[" + std::to_string(row + 1) + "H";
    out += message.lines[row];
  }
  return out;
}

}  // namespace console
