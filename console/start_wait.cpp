#include "console/start_wait.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/key_reader.h"
#include "console/screen_model.h"
#include "console/small_window_lines.h"
#include "console/terminal_signals.h"
#include "console/waits.h"
#include "console/write_all.h"

namespace console {
namespace {

// As the key reader's wait after a lone Esc: the rest of a key's sequence
// comes within it or not at all.
constexpr int kKeyGapMs = 40;

constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

struct Size {
  int columns = 0;  // 0: not known
  int rows = 0;
  bool operator==(const Size&) const = default;
};

Size SizeOf(int tty) {
  winsize size{};
  if (ioctl(tty, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

bool Fits(Size size) { return size.columns == 0 || size.rows == 0 || (size.columns >= kColumns && size.rows >= kRows); }

// Esc, q, Ctrl-C: the keys that leave. Every other key is dropped.
bool Leaves(const DecodedKey& key) {
  return key.second == 0 && (key.code == 27 || key.code == 'q' || key.code == 'Q' || key.code == 3);
}

enum class Keys { kNone, kLeave, kGone };

// Reads what the keyboard sent, decoding it into keys as the console would.
Keys ReadKeys(int tty) {
  std::array<std::uint8_t, kLongestKeySequence> bytes{};
  int count = 0;
  for (;;) {
    const bool more = WaitReadable(std::array{tty}, count > 0 ? kKeyGapMs : 0) != 0;
    if (more) {
      if (count == kLongestKeySequence) count = 0;  // no key is that long: begin afresh
      const ssize_t n = read(tty, bytes.data() + count, 1);
      if (n == 0) return Keys::kGone;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Keys::kGone;
      }
      ++count;
    }
    while (count > 0) {
      const DecodedKey key = DecodeKey(std::span(bytes.data(), static_cast<std::size_t>(count)), !more);
      if (key.status == DecodedKey::Status::NeedMore) break;
      if (Leaves(key)) return Keys::kLeave;
      count -= key.consumed;
      for (int i = 0; i < count; ++i) bytes[i] = bytes[i + key.consumed];
    }
    if (!more && count == 0) return Keys::kNone;
  }
}

void DrainWakes(int wakeRead) {
  char buffer[64];
  while (read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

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

RoomWait WaitForRoom(int tty, int wakeRead) {
  bool drawn = false;
  // Leaving, the message goes: the shell's prompt comes back on a clear screen.
  auto leave = [&] {
    if (drawn) WriteAll(tty, kClear);
    return RoomWait::kLeft;
  };
  Size shown;
  for (;;) {
    DrainWakes(wakeRead);
    // A resize, or going on after a stop (when the shell may have drawn over
    // the message): drawn anew. One from here on is seen by the size read below.
    // Cleared only when seen set: one that comes after the look stays for the next.
    const bool repaint = gSignals.repaint != 0;
    if (repaint) gSignals.repaint = 0;
    const Size size = SizeOf(tty);
    if (Fits(size)) break;
    if (gSignals.interrupt) return leave();
    if (!drawn || repaint || size != shown) {
      if (!WriteAll(tty, SmallWindowScreen(size.columns, size.rows))) return RoomWait::kHungUp;
      drawn = true;
      shown = size;
    }
    const unsigned ready = WaitReadable(std::array{tty, wakeRead}, -1);
    if (ready == 0) continue;  // a signal: the loop looks again
    if ((ready & 1) != 0) {
      switch (ReadKeys(tty)) {
        case Keys::kLeave: return leave();
        case Keys::kGone: return RoomWait::kHungUp;
        case Keys::kNone: break;
      }
    }
  }
  if (drawn) {
    // The message goes, and so do the keys typed while it showed.
    if (!WriteAll(tty, kClear)) return RoomWait::kHungUp;
    tcflush(tty, TCIFLUSH);
  }
  return drawn ? RoomWait::kGrown : RoomWait::kFits;
}

}  // namespace console
