#include "console/posix/start_probe.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "console/posix/waits.h"
#include "console/posix/write_all.h"
#include "console/vt/control_sequence.h"

namespace console {
namespace {

// A reply comes within a round trip: a local terminal's in a few ms, one
// over a slow link in a few hundred. A terminal that answers nothing at all
// costs the start this much once.
constexpr int kReplyWaitMs = 500;

// The cent sign: two bytes in UTF-8 and two Latin-1 characters elsewhere,
// with no byte that an 8-bit terminal takes as a control, and narrow in every
// width setting (e-acute would not be: it is of ambiguous width). It takes two
// cells at most, as two characters of one byte.
constexpr std::string_view kTwoByteGlyph = "\xc2\xa2";
constexpr int kTwoByteCells = 2;
// The shades, the full block and the lines of the screens, all of East Asian
// ambiguous width; terminals' tables of that width differ (xterm's takes the
// medium shade as wide and the light one as narrow), so each kind is asked.
constexpr std::string_view kAmbiguousGlyphs =
    "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x95\x90\xe2\x95\x91\xe2\x94\x80\xe2\x94\x82";  // ░▒▓█═║─│
constexpr int kAmbiguousCount = 8;

// The glyphs asked with are never seen: they are written concealed (SGR 8),
// and blanked again after the position is asked, in the same write, so that
// a terminal that does not conceal draws no more than the write's end. The
// position told is the same.
constexpr std::string_view kConceal = "\x1b[8m";
constexpr std::string_view kReveal = "\x1b[28m";

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void ReplyScanner::Feed(std::string_view bytes) {
  held_.append(bytes);
  const std::span<const std::uint8_t> all = BytesOf(held_);
  std::size_t at = 0;
  while (at < all.size()) {
    const std::span<const std::uint8_t> rest = all.subspan(at);
    const int introducer = CsiIntroducer(rest);
    if (introducer < 0) break;  // a lone ESC so far
    if (introducer == 0) {
      keys_ += held_[at++];
      continue;
    }
    const Sequence sequence = ScanSequence(rest, static_cast<std::size_t>(introducer), true, kLongestReply);
    if (sequence.state == Sequence::State::kRanOut) break;  // more to come
    if (sequence.state == Sequence::State::kBroken) {
      // Keys up to the byte that broke it, which is read afresh: another
      // sequence may start there (Alt+[ typed just before a reply).
      keys_.append(held_, at, sequence.end);
      at += sequence.end;
      continue;
    }
    const std::size_t length = sequence.end + 1;
    const auto parameters = rest.subspan(static_cast<std::size_t>(introducer), sequence.end - introducer);
    // A key's sequence (an arrow, say): the console reads it as one.
    if (!Take(parameters, rest[sequence.end])) keys_.append(held_, at, length);
    at += length;
  }
  held_.erase(0, at);
}

bool ReplyScanner::Take(std::span<const std::uint8_t> parameters, std::uint8_t final) {
  if (const std::optional<int> column = CursorReportColumn(parameters, final)) {
    column_ = *column;
  } else if (IsPrimaryAttributes(parameters, final)) {
    attributes_ = true;
    if (owed_ > 0) --owed_;
  } else if (const std::optional<TerminalIdentity> identity = SecondaryAttributes(parameters, final)) {
    identity_ = identity;
  } else {
    return false;
  }
  return true;
}

void ReplyScanner::Finish() {
  keys_ += held_;
  held_.clear();
}

namespace {

// Writes glyphs at column 1 (after what comes before), asks where the cursor
// went, blanks the cells they may take, asks what else there is to ask, and
// reads until every device attributes reply owed has come (this question's,
// and one an earlier question's wait gave up on) or the wait runs out: the
// column the glyphs moved the cursor to, 0 if none was told.
int Ask(int tty, std::string_view before, std::string_view glyphs, int cells, std::string_view also,
        ReplyScanner& scanner, bool* written) {
  std::string question(before);
  question.append("\r").append(kConceal).append(glyphs).append(kAskCursorPosition);
  question.append("\r").append(static_cast<std::size_t>(cells), ' ').append(kReveal);
  question.append(also).append(kAskAttributes);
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
  if (columns > 0 && columns <= kTwoByteCells) return result;
  ReplyScanner& scanner = result.scanner;
  // The cursor is saved first, to go back to. Which terminal it is is asked
  // once, before the attributes that end the question: st answers nothing to it.
  constexpr std::string_view kSaveCursor =
      "\x1b"
      "7";
  const int afterTwoBytes =
      Ask(tty, kSaveCursor, kTwoByteGlyph, kTwoByteCells, kAskSecondaryAttributes, scanner, written);
  const bool roomForShades = columns == 0 || columns > 2 * kAmbiguousCount;
  // The cells blanked: those the glyphs may take, as the questions blanked
  // them, or as far as the terminal said the cursor went.
  int blanked = kTwoByteCells;
  int cells = afterTwoBytes - 1;
  if (afterTwoBytes != 0 && afterTwoBytes != 2) {
    result.draws = TerminalDraws::kNotUtf8;
  } else if (afterTwoBytes == 2 && roomForShades) {
    blanked = 2 * kAmbiguousCount;
    const int afterShades = Ask(tty, "", kAmbiguousGlyphs, blanked, "", scanner, written);
    cells = afterShades - 1;
    if (afterShades > 1 + kAmbiguousCount) result.draws = TerminalDraws::kAmbiguousWide;
  }
  if (columns > 0 && cells > columns - 1) cells = columns - 1;
  // The cursor goes back.
  std::string end;
  if (cells > blanked) end.append("\r").append(static_cast<std::size_t>(cells), ' ');
  end.append(
      "\x1b"
      "8");
  if (*written && !WriteAll(tty, end)) *written = false;
  if (scanner.Identity()) result.blinks = !KnownNotToBlink(*scanner.Identity());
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
// The rest of a key's sequence comes within this.
constexpr int kLateKeyGapMs = static_cast<int>(kSequenceGap / 1'000'000);

}  // namespace

TerminalDraws StartProbe::Ask(int columns, bool* written) {
  ProbeResult probe = ProbeTerminal(tty_, columns, written);
  keys_ = std::move(probe.keys);
  blinks_ = probe.blinks;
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
