#include "console/posix/start_probe.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "console/posix/waits.h"
#include "console/posix/write_all.h"

namespace console {
namespace {

constexpr char kEsc = '\x1b';
constexpr unsigned char kCsi8 = 0x9B;  // CSI as one byte, from a terminal set to send 8-bit controls

// A reply comes within a round trip: a local terminal's in a few ms, one
// over a slow link in a few hundred. A terminal that answers nothing at all
// costs the start this much once.
constexpr int kReplyWaitMs = 500;
// Longer than any reply: an unfinished one is keys after all.
constexpr std::size_t kLongestReply = 32;

// The cent sign: two bytes in UTF-8 and two Latin-1 characters elsewhere,
// with no byte that an 8-bit terminal takes as a control, and narrow in every
// width setting (e-acute would not be: it is of ambiguous width).
constexpr std::string_view kTwoByteGlyph = "\xc2\xa2";
// The shades, the full block and the lines of the screens, all of East Asian
// ambiguous width; terminals' tables of that width differ (xterm's takes the
// medium shade as wide and the light one as narrow), so each kind is asked.
constexpr std::string_view kAmbiguousGlyphs =
    "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x95\x90\xe2\x95\x91\xe2\x94\x80\xe2\x94\x82";  // ░▒▓█═║─│
constexpr int kAmbiguousCount = 8;
constexpr std::string_view kAsk = "\x1b[6n\x1b[c";  // cursor position, then device attributes

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ESC [ or the 8-bit CSI: how many bytes introduce a sequence at text (0: none,
// -1: not yet known).
int Introducer(std::string_view text) {
  if (static_cast<unsigned char>(text[0]) == kCsi8) return 1;
  if (text[0] != kEsc) return 0;
  if (text.size() < 2) return -1;
  return text[1] == '[' ? 2 : 0;
}

}  // namespace

void ReplyScanner::Feed(std::string_view bytes) {
  held_.append(bytes);
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    const int introducer = Introducer(rest);
    if (introducer < 0) break;  // a lone ESC so far
    if (introducer == 0) {
      keys_ += rest[0];
      ++at;
      continue;
    }
    // Parameter bytes, then the final byte.
    std::size_t end = static_cast<std::size_t>(introducer);
    while (end < rest.size() && rest[end] >= 0x30 && rest[end] <= 0x3F) ++end;
    if (end == rest.size() && end < kLongestReply) break;  // more to come
    if (end < rest.size() && (rest[end] == kEsc || static_cast<unsigned char>(rest[end]) == kCsi8)) {
      // Another sequence starts where this one would end (Alt+[ typed just
      // before a reply): what came before it is keys.
      keys_.append(rest.substr(0, end));
      at += end;
      continue;
    }
    const std::string_view parameters = rest.substr(static_cast<std::size_t>(introducer), end - introducer);
    const char final = end < rest.size() ? rest[end] : '\0';
    const std::size_t semicolon = parameters.find(';');
    const bool report = final == 'R' && semicolon != std::string_view::npos && semicolon > 0 &&
                        semicolon + 1 < parameters.size() &&
                        parameters.find_first_not_of("0123456789;") == std::string_view::npos &&
                        parameters.find(';', semicolon + 1) == std::string_view::npos;
    const bool attributes = final == 'c' && !parameters.empty() && parameters[0] == '?';
    if (report) {
      int column = 0;
      for (char c : parameters.substr(semicolon + 1))
        if (IsDigit(c) && column < 10000) column = column * 10 + (c - '0');
      column_ = column;
    } else if (attributes) {
      attributes_ = true;
      if (owed_ > 0) --owed_;
    } else {
      // A key's sequence (an arrow, say): the console reads it as one.
      keys_.append(rest.substr(0, final == '\0' ? end : end + 1));
    }
    at += final == '\0' ? end : end + 1;
  }
  held_.erase(0, at);
}

void ReplyScanner::Finish() {
  keys_ += held_;
  held_.clear();
}

namespace {

// Writes glyphs at column 1 (after what comes before), asks, and reads until
// every device attributes reply owed has come (this question's, and one an
// earlier question's wait gave up on) or the wait runs out: the column the
// glyphs moved the cursor to, 0 if none was told.
int Ask(int tty, std::string_view before, std::string_view glyphs, ReplyScanner& scanner, bool* written) {
  std::string question(before);
  question.append("\r").append(glyphs).append(kAsk);
  if (!WriteAll(tty, question)) {
    *written = false;
    return 0;
  }
  scanner.ForgetReplies();
  scanner.Expect();
  const Nanos deadline = MonotonicNow() + Nanos{kReplyWaitMs} * 1'000'000;
  while (scanner.Owed() > 0) {
    const Nanos left = deadline - MonotonicNow();
    if (left <= 0) break;
    // Nothing yet (the time ran out, or a signal came): the loop looks again.
    if (WaitReadable(std::array{tty}, static_cast<int>((left + 999'999) / 1'000'000)) == 0) continue;
    char buffer[256];
    const ssize_t n = read(tty, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scanner.Feed({buffer, static_cast<std::size_t>(n)});
  }
  return scanner.ReportedColumn();
}

}  // namespace

ProbeResult ProbeTerminal(int tty, int columns, bool* written) {
  *written = true;
  ProbeResult result;
  // Each question fits on its row unwrapped (a wrap on the last row would
  // scroll): in a window too narrow for one, it is not asked.
  if (columns > 0 && columns < 3) return result;
  ReplyScanner& scanner = result.scanner;
  // The cursor is saved first, to go back to.
  constexpr std::string_view kSaveCursor =
      "\x1b"
      "7";
  const int afterTwoBytes = Ask(tty, kSaveCursor, kTwoByteGlyph, scanner, written);
  const bool roomForShades = columns == 0 || columns > 2 * kAmbiguousCount;
  // The cells written: two for each glyph (if it was drawn wide), or as far
  // as the terminal said the cursor went.
  int cells = afterTwoBytes > 3 ? afterTwoBytes - 1 : 2;
  if (afterTwoBytes != 0 && afterTwoBytes != 2) {
    result.draws = TerminalDraws::kNotUtf8;
  } else if (afterTwoBytes == 2 && roomForShades) {
    const int afterShades = Ask(tty, "", kAmbiguousGlyphs, scanner, written);
    cells = afterShades > 1 + 2 * kAmbiguousCount ? afterShades - 1 : 2 * kAmbiguousCount;
    if (afterShades > 1 + kAmbiguousCount) result.draws = TerminalDraws::kAmbiguousWide;
  }
  if (columns > 0 && cells > columns - 1) cells = columns - 1;
  // They go blank again, and the cursor goes back.
  const std::string blanks = "\r" + std::string(static_cast<std::size_t>(cells), ' ') + "\x1b" + "8";
  if (*written && !WriteAll(tty, blanks)) *written = false;
  // With every reply in, what is held is keys; otherwise it may be the start
  // of a reply still on its way.
  if (scanner.Owed() == 0) scanner.Finish();
  result.keys = scanner.TakeKeys();
  return result;
}

namespace {

// How long replies owed are looked for, and how long a read waits at most
// for a byte between two looks at that time.
constexpr Nanos kLateReplies = 10'000'000'000;
constexpr int kLatePumpMs = 100;
// As the key reader's gap: the rest of a key's sequence comes within it.
constexpr int kLateKeyGapMs = 40;

}  // namespace

TerminalDraws StartProbe::Ask(int columns, bool* written) {
  ProbeResult probe = ProbeTerminal(tty_, columns, written);
  keys_ = std::move(probe.keys);
  if (probe.scanner.Owed() > 0) {
    late_ = std::move(probe.scanner);
    lateUntil_ = MonotonicNow() + kLateReplies;
  }
  return probe.draws;
}

bool StartProbe::TakeReplies() {
  if (!Filtering()) return false;
  Pump(0);
  return true;
}

std::optional<int> StartProbe::ReadByte() {
  while (keys_.empty() && !gone_ && Filtering()) Pump(kLatePumpMs);
  if (!keys_.empty()) {
    const auto byte = static_cast<unsigned char>(keys_.front());
    keys_.erase(0, 1);
    return byte;
  }
  if (gone_) return -1;
  return std::nullopt;
}

void StartProbe::DropKeys() {
  keys_.clear();
  if (late_) late_->TakeKeys();
}

bool StartProbe::Filtering() {
  if (!late_) return false;
  if (late_->Owed() > 0 && MonotonicNow() < lateUntil_) return true;
  late_->Finish();
  keys_ += late_->TakeKeys();
  late_.reset();
  return false;
}

void StartProbe::Pump(int waitMs) {
  const int fds[] = {tty_};
  if ((WaitReadable(fds, waitMs) & 1u) != 0) {
    char buffer[256];
    const ssize_t n = read(tty_, buffer, sizeof buffer);
    if (n > 0) late_->Feed({buffer, static_cast<size_t>(n)});
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) gone_ = true;
  }
  // A lone Esc (or a sequence's start) with nothing after it: a key.
  if (late_->Holding() && (WaitReadable(fds, kLateKeyGapMs) & 1u) == 0) late_->Finish();
  keys_ += late_->TakeKeys();
}

const char* RefusalOf(TerminalDraws draws) {
  switch (draws) {
    case TerminalDraws::kNotUtf8:
      return "the terminal is not in UTF-8 (a two-byte character took two columns); set it to UTF-8 "
             "(xterm: -u8 or the utf8 resource; PuTTY: Window > Translation > UTF-8)";
    case TerminalDraws::kAmbiguousWide:
      return "the terminal draws East Asian ambiguous-width characters two columns wide; turn that CJK width "
             "setting off (xterm: cjkWidth false; VTE: ambiguous width narrow; PuTTY: Window > Translation)";
    case TerminalDraws::kUtf8: break;
  }
  return "";
}

}  // namespace console
