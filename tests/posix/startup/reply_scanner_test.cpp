// The terminal's replies picked out of what it sends at the start; the keys
// around them kept, in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/posix/start_probe.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> pieces;  // as read, one read each
  int column;
  bool attributes;
  std::string keys;
};

// As xterm 379 answers: 35 bytes.
const std::string kXtermAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

TEST(ReplyScanner, TakesTheRepliesAndKeepsEveryOtherByte) {
  const Case cases[] = {
      {"report and attributes", {"\x1b[12;2R\x1b[?64;1;2;6c"}, 2, true, ""},
      {"keys around them", {"ab\x1b[1;3R\x1b[?1;2cz"}, 3, true, "abz"},
      {"an arrow key before", {"\x1b[A\x1b[5;2R"}, 2, false, "\x1b[A"},
      {"Ctrl-F3, no report", {"\x1b[1;5R"}, 5, false, ""},  // cannot be told apart: taken as the report
      {"a function key", {"\x1b[15~x"}, 0, false, "\x1b[15~x"},
      {"8-bit controls",
       {"\x9b"
        "7;3R\x9b?62c"},
       3,
       true,
       ""},
      {"attributes only", {"\x1b[?1;2c"}, 0, true, ""},
      {"split anywhere", {"q\x1b", "[1", "2;", "2", "R\x1b[?", "6", "4c"}, 2, true, "q"},
      {"Alt+x and a lone Esc",
       {"\x1b"
        "x",
        "\x1b"},
       0,
       false,
       "\x1bx\x1b"},
      // Alt+[ typed just before the reply: a new sequence ends the one held.
      {"Alt+[ before the replies", {"\x1b[\x1b[12;3R\x1b[?64;1c"}, 3, true, "\x1b["},
      {"Alt+[ read alone", {"\x1b[", "\x1b[12;3R", "\x1b[?64;1c"}, 3, true, "\x1b["},
      {"a sequence cut by an 8-bit CSI",
       {"\x1b[1\x9b"
        "5;2R"},
       2,
       false,
       "\x1b[1"},
      {"a report with one number", {"\x1b[5R"}, 0, false, "\x1b[5R"},
      {"attributes without ?", {"\x1b[1;2c"}, 0, false, "\x1b[1;2c"},
      {"UTF-8 typed", {"\xc3\xa9"}, 0, false, "\xc3\xa9"},
      {"no end in sight", {"\x1b[" + std::string(40, '1')}, 0, false, "\x1b[" + std::string(40, '1')},
      // xterm's attributes, longer than any key's sequence, whole and split past a key's length.
      {"xterm's replies", {"\x1b[1;2R\x1b[>41;379;0c" + kXtermAttributes}, 2, true, ""},
      {"xterm's attributes split", {kXtermAttributes.substr(0, 33), kXtermAttributes.substr(33)}, 0, true, ""},
  };
  for (const Case& c : cases) {
    console::ReplyScanner scanner;
    for (const std::string& piece : c.pieces) scanner.Feed(piece);
    scanner.Finish();
    EXPECT_EQ(scanner.ReportedColumn(), c.column) << c.name;
    EXPECT_EQ(scanner.AttributesCame(), c.attributes) << c.name;
    EXPECT_EQ(scanner.Keys(), c.keys) << c.name;
  }
}

// The secondary device attributes say which terminal it is: a reply, never keys.
TEST(ReplyScanner, TakesWhichTerminalItIs) {
  struct Identified {
    const char* name;
    std::vector<std::string> pieces;
    std::optional<console::TerminalIdentity> identity;
    std::string keys;
  };
  const Identified cases[] = {
      {"between the others", {"\x1b[1;2R\x1b[>1;4000;26c\x1b[?62;22c"}, console::TerminalIdentity{1, 4000, 26}, ""},
      {"keys around it", {"a\x1b[>0;1700;1cb"}, console::TerminalIdentity{0, 1700, 1}, "ab"},
      {"8-bit, split", {"\x9b>85;9", "5;0c"}, console::TerminalIdentity{85, 95, 0}, ""},
      {"none (st)", {"\x1b[1;2R\x1b[?62;22c"}, std::nullopt, ""},
  };
  for (const Identified& c : cases) {
    console::ReplyScanner scanner;
    for (const std::string& piece : c.pieces) scanner.Feed(piece);
    scanner.Finish();
    ASSERT_EQ(scanner.Identity().has_value(), c.identity.has_value()) << c.name;
    if (c.identity) {
      EXPECT_EQ(scanner.Identity()->kind, c.identity->kind) << c.name;
      EXPECT_EQ(scanner.Identity()->version, c.identity->version) << c.name;
      EXPECT_EQ(scanner.Identity()->third, c.identity->third) << c.name;
    }
    EXPECT_EQ(scanner.Keys(), c.keys) << c.name;
  }
}

}  // namespace
