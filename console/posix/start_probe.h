// Asking the terminal itself, at the start, how it draws: whether it takes
// UTF-8 (a two-byte character must move the cursor one column) and whether it
// draws East Asian ambiguous-width characters (the shades, blocks and lines
// the screens are made of) two columns wide. The locale tells neither
// reliably. Each question is a glyph written at column 1 and a cursor position
// report, followed by a device attributes request that every terminal answers:
// its reply says that no report is coming.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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
  std::string held_;  // the start of what may be a reply
  std::string keys_;
  int column_ = 0;
  bool attributes_ = false;
  int owed_ = 0;
};

enum class TerminalDraws {
  kUtf8,           // as wanted (or it would not say: then UTF-8 is taken)
  kNotUtf8,        // a two-byte character took more than one column
  kAmbiguousWide,  // a shade took two columns (a CJK width setting)
};

struct ProbeResult {
  TerminalDraws draws = TerminalDraws::kUtf8;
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

}  // namespace console
