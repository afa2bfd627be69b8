// Asking the terminal itself, at the start, how it draws: whether it takes
// UTF-8 (a two-byte character must move the cursor one column), whether it
// draws East Asian ambiguous-width characters (the shades, blocks and lines
// the screens are made of) two columns wide, and which terminal it is (some
// do not blink). The locale tells none of it reliably. Each question is a
// glyph written at column 1 and a cursor position report, followed by a
// device attributes request that every terminal answers: its reply says that
// no report is coming.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/platform.h"
#include "console/vt/replies.h"

namespace console {

// Picks the terminal's replies out of what it sends; every other byte (keys
// typed before the start) is kept, in order, for the console.
class ReplyScanner {
 public:
  void Feed(std::string_view bytes);
  // No more is coming: the start of a sequence held back is keys after all.
  void Finish();

  int ReportedColumn() const { return column_; }  // of the last position report; 0: none
  bool AttributesCame() const { return attributes_; }
  // The terminal said which it is (the secondary device attributes).
  const std::optional<TerminalIdentity>& Identity() const { return identity_; }
  const std::string& Keys() const { return keys_; }
  std::string TakeKeys() { return std::move(keys_); }
  void ForgetReplies() { column_ = 0, attributes_ = false; }

  // A device attributes request was sent: one reply more is owed. Every
  // question ends with one, so while replies are owed more may come.
  void Expect() { ++owed_; }
  int Owed() const { return owed_; }
  // The start of what may be a reply is held, waiting for its end.
  bool Holding() const { return !held_.empty(); }

 private:
  // A reply taken (true), or a key's sequence.
  bool Take(std::span<const std::uint8_t> parameters, std::uint8_t final);

  std::string held_;  // the start of what may be a reply
  std::string keys_;
  int column_ = 0;
  bool attributes_ = false;
  std::optional<TerminalIdentity> identity_;
  int owed_ = 0;
};

enum class TerminalDraws {
  kUtf8,           // as wanted (or it would not say: then UTF-8 is taken)
  kNotUtf8,        // a two-byte character took more than one column
  kAmbiguousWide,  // a shade took two columns (a CJK width setting)
};

struct ProbeResult {
  TerminalDraws draws = TerminalDraws::kUtf8;
  // It shows SGR 5 blink, as far as is known: only a terminal known not to
  // does not.
  bool blinks = true;
  std::string keys;  // the bytes read that were not replies
  // Where replies are still owed (a slow link, or a terminal that answers
  // nothing), what comes next must go through this scanner first.
  ReplyScanner scanner;
};

// On tty in the console's modes. Leaves the cursor where it was and the cells
// written on blank. false from *written when the terminal took no output.
ProbeResult ProbeTerminal(int tty, int columns, bool* written);

// The line that refuses a terminal that draws as draws says.
const char* RefusalOf(TerminalDraws draws);

// The questions on one terminal, and what comes of them for its keys: the
// bytes read with the replies come first; where replies are still owed when
// the game starts (a slow link, a terminal that answers nothing), what the
// terminal sends goes through the scanner until they have come, or for
// kLateReplies at most: a late reply is never a key. Once that is over, the
// terminal's reads are its own.
class StartProbe {
 public:
  explicit StartProbe(int tty) : tty_(tty) {}

  // Asks, as ProbeTerminal does, and keeps what it read.
  TerminalDraws Ask(int columns, bool* written);
  // After Ask: as ProbeResult's blinks.
  bool Blinks() const { return blinks_; }

  // Keys read here are waiting, or the terminal hung up while it was read here.
  bool HasKeys() const { return !keys_.empty() || gone_; }
  // While replies are owed: what the terminal has sent is taken through the
  // scanner (true). False when none are owed any more.
  bool TakeReplies();
  // The next byte read here, waiting while replies are owed for one to come
  // through: a key's byte, or -1 when the terminal hung up; none when nothing
  // more is read here.
  std::optional<int> ReadByte();
  // Drops the keys read here.
  void DropKeys();

 private:
  // Replies are still owed and their time has not run out. When it has, what
  // the scanner held back is keys after all.
  bool Filtering();
  // What the terminal has sent (waiting up to waitMs for it), through the
  // scanner: the replies go, the keys join keys_.
  void Pump(int waitMs);

  int tty_;
  std::string keys_;
  std::optional<ReplyScanner> late_;
  Nanos lateUntil_ = 0;
  bool blinks_ = true;
  bool gone_ = false;  // the terminal hung up while its input was scanned
};

}  // namespace console
