// The real binary asking its terminal how it draws, answered here as the
// terminals would answer: a UTF-8 one, an 8-bit one (the two bytes of a cent
// sign take two columns), one set to draw ambiguous widths wide, and one that says
// nothing; what a person sees while it asks; and the title's blink on the
// terminals that blink and on those that do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace {

using sim::PtySession;

const std::string kProgram = QUORVANTELIS_BINARY;
const std::string kAsk = "\x1b[6n";

struct Case {
  const char* name;
  std::vector<std::string> replies;  // to each question in turn
  const char* refusal;               // nullptr: it plays
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class Probe : public testing::TestWithParam<Case> {};

TEST_P(Probe, RefusesWhatCannotShowTheScreensAndNeverTakesRepliesAsKeys) {
  const Case& c = GetParam();
  PtySession pty;
  pty.AnswerQueries(false);  // answered here, as each kind of terminal would
  // Typed before the start: the title's key (or, for a refusal, keys whose
  // echo puts the cursor in column 31, to show what the questions leave).
  pty.TypeBeforeStart(c.refusal != nullptr ? std::string(30, 'k') : "k");
  pty.Start(kProgram);
  for (std::size_t i = 0; i < c.replies.size(); ++i) {
    ASSERT_TRUE(pty.WaitFor([&](const auto&) { return Count(pty.Output(), kAsk) > i; }, 5000)) << pty.Output();
    pty.Send(c.replies[i]);
  }
  if (c.refusal != nullptr) {
    EXPECT_EQ(pty.WaitExit(5000), 1);
    const std::string& out = pty.Output();
    EXPECT_NE(out.find(std::string("quorvantelis: ") + c.refusal), std::string::npos) << out;
    EXPECT_EQ(Count(out, "quorvantelis:"), 1u) << "one line";
    EXPECT_EQ(Count(out, kAsk), c.replies.size()) << "no question after the answer that settles it";
    EXPECT_EQ(out.find("press any key"), std::string::npos) << "nothing of the title";
    // The questions were asked at column 1 of the cursor's row, which the
    // line then starts after, where the cursor was.
    const std::string row = pty.Screen().RowText(1);
    for (const char* glyph : {"\xc2\xa2", "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x94\x82"}) {
      EXPECT_EQ(row.find(glyph), std::string::npos) << "the cells asked with are blank again: " << row;
    }
    EXPECT_EQ(row.find("quorvantelis: "), 30u) << row;
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
    return;
  }
  // The key typed before the start ends the title's wait at once.
  ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000)) << pty.Output();
  // A reply taken as keys would be waiting now and end the run after its
  // first block, 2.5 s in.
  EXPECT_FALSE(pty.WaitForText("GOODBYE", 3500)) << "the run ended by itself";
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
}

// The cent sign moves the cursor one column, the eight shades and lines eight.
const std::string kNarrowCent = "\x1b[1;2R\x1b[?62;22c";
const std::string kNarrowShades = "\x1b[1;9R\x1b[?62;22c";
const std::string kXtermAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

INSTANTIATE_TEST_SUITE_P(
    Terminals, Probe,
    testing::Values(
        Case{"Utf8", {kNarrowCent, kNarrowShades}, nullptr}, Case{"AttributesOnly", {"\x1b[?1;2c"}, nullptr},
        Case{"Silent", {}, nullptr},
        // xterm 379's own replies: its attributes are longer than any key's sequence.
        Case{"Xterm", {"\x1b[1;2R\x1b[>41;379;0c" + kXtermAttributes, "\x1b[1;9R" + kXtermAttributes}, nullptr},
        Case{"EightBit", {"\x1b[1;3R\x1b[?64;1;2c"}, "the terminal is not in UTF-8"},
        Case{"EightBitControls",
             {"\x9b"
              "1;3R\x9b?64c"},
             "the terminal is not in UTF-8"},
        // Alt+[ typed just before the reply: its ESC [ is keys, the reply still a reply.
        Case{"EightBitAfterAltBracket", {"\x1b[\x1b[1;3R\x1b[?64;1;2c"}, "the terminal is not in UTF-8"},
        // As xterm -cjk_width: the medium and dark shades wide, the rest narrow.
        Case{"AmbiguousWide",
             {kNarrowCent, "\x1b[1;11R\x1b[?62;22c"},
             "the terminal draws East Asian ambiguous-width characters two columns wide"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Replies that come after the start has stopped waiting for them (a slow
// link): taken out of the input when they come, never read as keys.
TEST(Probe, RepliesThatComeLateAreNeverKeys) {
  struct Late {
    const char* name;
    int delayMs;       // from the question to the replies
    std::string sent;  // the replies, as they come
  };
  const Late cases[] = {
      {"after the start went on", 800, kNarrowCent},
      {"which terminal it is, late", 800, "\x1b[1;2R\x1b[>1;4000;26c\x1b[?62;22c"},
      // The position in time, the attributes late: the next question's wait
      // takes the first question's attributes for its own no longer.
      {"attributes late", 0, "\x1b[1;2R"},
  };
  for (const Late& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    pty.AnswerQueries(false);
    pty.Start(kProgram);
    ASSERT_TRUE(pty.WaitFor([&](const auto&) { return Count(pty.Output(), kAsk) >= 1; }, 5000));
    pty.WaitFor([](const auto&) { return false; }, c.delayMs);
    pty.Send(c.sent);
    if (c.delayMs == 0) {
      // The second question's, after the first one's attributes, all late.
      ASSERT_TRUE(pty.WaitFor([&](const auto&) { return Count(pty.Output(), kAsk) >= 2; }, 5000)) << pty.Output();
      pty.WaitFor([](const auto&) { return false; }, 800);
      pty.Send("\x1b[?62;22c" + kNarrowShades);
    }
    ASSERT_TRUE(pty.WaitForText("press any key to start", 5000)) << pty.Output();
    EXPECT_FALSE(pty.WaitForText("PRESS ANY KEY TO STOP", 1500)) << "a reply was taken for the title's key";
    pty.Send("x");
    ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
    // A reply taken as keys would end the run after its first block.
    EXPECT_FALSE(pty.WaitForText("GOODBYE", 3500)) << "the run ended by itself";
    pty.Send("q");
    EXPECT_EQ(pty.WaitExit(10'000), 0);
  }
}

// How often the program has gone to sleep and been woken so far.
long Wakes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// On a terminal that answers nothing the replies are owed for a while; the
// title's key wait sleeps through it in one wait, and a lone Esc typed then
// is still a key.
TEST(Probe, TheKeyWaitSleepsWhileRepliesAreOwed) {
  PtySession pty;
  pty.AnswerQueries(false);
  pty.Start(kProgram);
  ASSERT_TRUE(pty.WaitForText("press any key to start", 5000)) << pty.Output();
  pty.Settle(100);
  const long before = Wakes(pty.Pid());
  ASSERT_GE(before, 0) << "no /proc/<pid>/status";
  pty.Settle(1000);  // nothing comes
  EXPECT_LE(Wakes(pty.Pid()) - before, 1) << "woken in its key wait with nothing to wake it";
  pty.Send("\x1b");
  EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000)) << "the Esc was held as a reply's start";
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
}

// The questions write their glyphs on the screen to see how far the cursor
// goes. A terminal shows what it has been sent so far whenever it draws:
// after every read of the program's output, nothing is seen but the title's
// own glyphs where the title has them.
TEST(Probe, NothingOfTheQuestionsIsSeenBeforeTheTitle) {
  PtySession pty;  // libvterm answers as a UTF-8 terminal with narrow widths
  std::vector<std::size_t> reads;
  pty.Start(kProgram);
  ASSERT_TRUE(pty.WaitFor(
      [&](const sim::VtScreen& screen) {
        reads.push_back(pty.Output().size());
        for (int r = 1; r <= screen.Rows(); ++r)
          if (screen.RowText(r).find("press any key to start") != std::string::npos) return true;
        return false;
      },
      5000))
      << pty.Output();
  const sim::VtScreen& title = pty.Screen();
  sim::VtScreen seen;
  std::size_t fed = 0;
  for (const std::size_t end : reads) {
    seen.Feed(std::string_view(pty.Output()).substr(fed, end - fed));
    fed = end;
    for (int r = 1; r <= seen.Rows(); ++r) {
      for (int c = 1; c <= seen.Columns(); ++c) {
        const std::string glyph = seen.At(c, r).glyph;
        ASSERT_TRUE(glyph == " " || glyph == title.At(c, r).glyph)
            << "'" << glyph << "' at (" << c << ", " << r << ") after " << end
            << " bytes: " << testing::PrintToString(pty.Output().substr(0, end));
      }
    }
  }
  pty.Send("\x1c");  // the interrupt key
  EXPECT_EQ(pty.WaitExit(5000), 255);
}

// Which terminal it is, as it answers the secondary device attributes (the
// first question's), and whether it shows SGR 5.
struct Blinking {
  const char* name;
  std::string secondary;  // its reply; st sends none
  bool ownBlink;          // it blinks: the title is sent with SGR 5 and nothing more
};

void PrintTo(const Blinking& c, std::ostream* os) { *os << c.name; }

class TitleBlink : public testing::TestWithParam<Blinking> {};

// The title's name blinks on every terminal: with the terminal's own blink
// where it has one, and where it is known to have none, by the console, which
// then sends no SGR 5: never both.
TEST_P(TitleBlink, BlinksOnceOnEveryTerminal) {
  const Blinking& c = GetParam();
  const std::string name = "Q U O R V A N T E L I S";
  PtySession pty;
  pty.AnswerQueries(false);
  pty.Start(kProgram);
  const std::string replies[] = {"\x1b[1;2R" + c.secondary + "\x1b[?62;22c", kNarrowShades};
  for (std::size_t i = 0; i < std::size(replies); ++i) {
    ASSERT_TRUE(pty.WaitFor([&](const auto&) { return Count(pty.Output(), kAsk) > i; }, 5000)) << pty.Output();
    pty.Send(replies[i]);
  }
  // Where the name stands, and whether its cells blink by the terminal's own blink.
  int row = 0;
  int column = 0;
  const auto shown = [&](const sim::VtScreen& screen) {
    for (int r = 1; r <= screen.Rows(); ++r) {
      const std::string text = screen.RowText(r);
      const std::size_t at = text.find(name);
      if (at != std::string::npos) {
        row = r;
        // A glyph a column: the UTF-8 bytes before the name that start one.
        column = 1 + static_cast<int>(std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                                    [](char b) { return (b & 0xC0) != 0x80; }));
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(pty.WaitForText("press any key to start", 5000)) << pty.Output();
  bool sgrBlink = false;  // some cell was ever seen with the terminal's own blink
  const auto look = [&](const sim::VtScreen& screen) {
    for (int r = 1; r <= screen.Rows(); ++r)
      for (int x = 1; x <= screen.Columns(); ++x) sgrBlink = sgrBlink || screen.At(x, r).blink;
  };
  if (c.ownBlink) {
    ASSERT_TRUE(shown(pty.Screen()));
    EXPECT_TRUE(pty.Screen().At(column, row).blink) << "the name is not sent with SGR 5";
    // Left to the terminal's blink, the title sends nothing while it waits
    // (longer than two of the console's blink phases).
    const std::size_t mark = pty.Mark();
    pty.WaitFor([](const auto&) { return false; }, 700);
    EXPECT_EQ(pty.OutputSince(mark), "") << "blinked by the console too";
  } else {
    // The console blinks the name: shown, hidden, shown again, by its own
    // clock (the first phase may be either).
    const auto phase = [&](bool visible) {
      return pty.WaitFor(
          [&](const sim::VtScreen& screen) {
            look(screen);
            return shown(screen) == visible;
          },
          5000);
    };
    EXPECT_TRUE(phase(true) && phase(false) && phase(true)) << "the name does not blink";
    EXPECT_FALSE(sgrBlink) << "SGR 5 sent to a terminal that does not show it";
  }
  pty.Send("\x1c");  // the interrupt key
  EXPECT_EQ(pty.WaitExit(5000), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TitleBlink,
    testing::Values(Blinking{"Xterm", "\x1b[>41;379;0c", true}, Blinking{"Konsole", "\x1b[>1;115;0c", true},
                    Blinking{"Vte", "\x1b[>65;7006;1c", true}, Blinking{"St", "", true},
                    // libvterm's own: a terminal not in the list
                    Blinking{"Unknown", "\x1b[>0;100;0c", true}, Blinking{"Kitty", "\x1b[>1;4000;26c", false},
                    Blinking{"Alacritty", "\x1b[>0;1700;1c", false}, Blinking{"RxvtUnicode", "\x1b[>85;95;0c", false}),
    [](const testing::TestParamInfo<Blinking>& info) { return std::string(info.param.name); });

}  // namespace
