// The title, stop prompt and goodbye screens through the real console, as the
// emulator shows them, against golden pictures kept as text in tests/golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/platform.h"
#include "run/flash_block.h"
#include "run/run_display.h"
#include "screens/run_screens.h"
#include "screens/title_screen.h"
#include "tests/support/golden_picture.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::Ms;
using sim::SimTerminal;

// ---------------------------------------------------------------- golden pictures

using Golden = golden::Picture;

const Golden& Picture(const std::string& name) { return golden::Load(name); }

std::string Describe(const sim::Look& look) {
  char text[64];
  std::snprintf(text, sizeof text, "'%s' fg %d bg %d%s", look.glyph.c_str(), look.fg, look.bg,
                look.blink ? " blink" : "");
  return text;
}

// What is wrong with one cell, if anything. On an empty cell only the
// background shows, so its foreground and blink do not count.
std::optional<std::string> CellMismatch(const sim::VtScreen& screen, const Golden& golden, int column, int row) {
  const sim::Look seen = screen.At(column, row);
  sim::Look want{golden.glyph[row - 1][column - 1], seen.fg, 0, seen.blink};
  const char color = golden.color[row - 1][column - 1];
  if (color != '.') {
    want.fg = std::stoi(std::string(1, color), nullptr, 16);
    want.blink = golden.blink[row - 1][column - 1] == '*';
  }
  if (seen == want) return std::nullopt;
  return "(" + std::to_string(column) + ", " + std::to_string(row) + "): " + Describe(seen) + ", want " +
         (color == '.' ? "an empty cell on black" : Describe(want));
}

std::vector<std::string> Mismatches(const sim::VtScreen& screen, const Golden& golden) {
  std::vector<std::string> found;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (auto wrong = CellMismatch(screen, golden, c, r)) found.push_back(*wrong);
  return found;
}

// The first few cells that differ, for a failure message.
std::string Report(const std::vector<std::string>& found) {
  std::string text = std::to_string(found.size()) + " cells differ:";
  for (std::size_t i = 0; i < found.size() && i < 12; ++i) text += "\n  " + found[i];
  if (found.size() > 12) text += "\n  ...";
  return text;
}

void ExpectScreen(const sim::VtScreen& screen, const Golden& golden, int cursorColumn, int cursorRow) {
  const std::vector<std::string> found = Mismatches(screen, golden);
  EXPECT_TRUE(found.empty()) << Report(found);
  EXPECT_EQ(screen.CursorColumn(), cursorColumn) << "cursor column";
  EXPECT_EQ(screen.CursorRow(), cursorRow) << "cursor row";
}

// ---------------------------------------------------------------- a session

// The simulated terminal, seen through the emulator; afterWrite runs after
// each write has reached the emulator.
struct Session {
  Session() {
    terminal.onWrite = [this](std::string_view bytes) {
      screen.Feed(bytes);
      if (afterWrite) afterWrite();
    };
  }
  // body on a started console; the exit status it ended with (-1: it returned).
  int Run(const std::function<void()>& body) {
    return sim::RunOn(terminal, [&] {
      ConsoleStart();
      body();
    });
  }
  SimTerminal terminal;
  sim::VtScreen screen;
  std::function<void()> afterWrite;
};

// ---------------------------------------------------------------- title screen

// A check of the pictures themselves: the cells of each colour, counted by hand
// from the layout (texts less their blanks).
TEST(Screens, GoldenPicturesHoldTheCellsOfEachColour) {
  struct Case {
    const char* picture;
    char color;
    bool blink;
    int cells;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"title", 'e', false, 204 + 196 + 188, "three frames"}, {"title", '4', false, 2 * (18 * 3 + 4), "two pillars"},
      {"title", 'c', false, 2 * 28 + 2 * 3, "the box"},       {"title", '9', false, 35 - 3, "the presents line"},
      {"title", 'a', true, 12, "the title's letters"},        {"title", 'f', false, 314 - 48, "the description"},
      {"title", '2', false, 37 - 4, "the rights notice"},     {"title", 'd', false, 25 - 4, "the start prompt"},
      {"stop_prompt", 'f', false, 21 - 4, "the stop prompt"}, {"goodbye", 'e', false, 50 - 7, "the goodbye line"},
  };
  std::map<std::string, int> total;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Golden& g = Picture(c.picture);
    int cells = 0;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) cells += g.color[r][col] == c.color && (g.blink[r][col] == '*') == c.blink;
    EXPECT_EQ(cells, c.cells);
    total[c.picture] += c.cells;
  }
  for (const auto& [picture, cells] : total) {
    int drawn = 0;
    for (const std::string& line : Picture(picture).color)
      for (char color : line) drawn += color != '.';
    EXPECT_EQ(drawn, cells) << picture << ": no cells of other colours";
  }
}

TEST(Screens, TitleIsWholeWhenItsKeyIsTaken) {
  struct Case {
    const char* name;
    sim::Nanos typedAt;  // -1: during the drawing
    sim::Nanos returnsAt;
  };
  for (const Case& c : {Case{"typed before the start", 0, 0}, Case{"typed while the frames are drawn", -1, 0},
                        Case{"typed during the wait", Ms(1500), Ms(1500)}}) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.typedAt >= 0) {
      s.terminal.TypeAt(c.typedAt, "k");
    } else {
      s.afterWrite = [&s] {
        if (s.terminal.Writes() == 100) s.terminal.Type("k");
      };
    }
    const int status = s.Run([&] {
      ShowTitleScreen();
      EXPECT_EQ(s.terminal.Now(), c.returnsAt) << "drawing takes no time; the wait only as long as the key";
      ExpectScreen(s.screen, Picture("title"), 53, 21);
      EXPECT_FALSE(ConsoleKeyWaiting()) << "the key was taken";
    });
    EXPECT_EQ(status, -1) << "the title screen returns";
  }
}

TEST(Screens, TitleTakesExactlyOneKey) {
  struct Case {
    const char* typed;
    int next;  // the key left waiting, -1 for none
  };
  for (const Case& c : {Case{"q", -1}, Case{"ab", 'b'}, Case{"\x1b[15~", 0x3F}, Case{"\x1b[A", 0x48}}) {
    SCOPED_TRACE(c.typed);
    Session s;
    s.terminal.Type(c.typed);
    s.Run([&] {
      ShowTitleScreen();
      ASSERT_EQ(ConsoleKeyWaiting(), c.next >= 0);
      if (c.next >= 0) {
        EXPECT_EQ(ConsoleTakeKey(), c.next);
      }
    });
  }
}

TEST(Screens, InterruptDuringTheWaitEchoesAfterThePrompt) {
  Session s;
  s.terminal.InterruptAt(Ms(3000));
  const int status = s.Run([] {
    ShowTitleScreen();
    ADD_FAILURE() << "the title screen returned";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  EXPECT_EQ(s.terminal.Now(), Ms(3000));
  Golden want = Picture("title");
  want.Put(53, 21, "^", 'd', false);
  want.Put(54, 21, "C", 'd', false);
  ExpectScreen(s.screen, want, 1, 22);
}

// The interrupt key pressed while the statement that draws one cell goes out:
// that statement shows, the echo follows where it left the cursor, and nothing more.
TEST(Screens, InterruptWhileDrawingStopsAfterThatStatement) {
  struct Case {
    const char* name;
    int column, row;          // the cell whose statement is being written
    int echoColumn, echoRow;  // where the cursor then stands
    char color;
    bool blink;
    int drawn;  // the cells of the title on the screen by then
  };
  const std::vector<Case> cases = {
      {"the first glyph of the outer frame", 1, 1, 2, 1, 'e', false, 1},
      {"the outer frame's glyph in column 80, which wraps the cursor", 80, 1, 1, 2, 'e', false, 80},
      {"the light blue line", 57, 5, 58, 5, '9', false, 588 + 116 + 32},
      {"the blinking title", 51, 9, 52, 9, 'a', true, 588 + 116 + 32 + 62 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.afterWrite = [&] {
      if (s.screen.At(c.column, c.row).glyph != " ") s.terminal.InterruptAt(s.terminal.Now());
    };
    const int status = s.Run([] { ShowTitleScreen(); });
    EXPECT_EQ(status, console::kExitInterrupted);
    Golden want = Picture("title");
    want.Put(c.echoColumn, c.echoRow, "^", c.color, c.blink);
    want.Put(c.echoColumn + 1, c.echoRow, "C", c.color, c.blink);
    std::vector<std::string> wrong;
    int drawn = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) {
        if (s.screen.At(col, r).glyph == " ") continue;
        ++drawn;
        if (auto mismatch = CellMismatch(s.screen, want, col, r)) wrong.push_back(*mismatch);
      }
    }
    EXPECT_TRUE(wrong.empty()) << Report(wrong);
    EXPECT_EQ(drawn, c.drawn + 2) << "the title so far and the echo";
    EXPECT_EQ(s.screen.CursorColumn(), 1);
    EXPECT_EQ(s.screen.CursorRow(), c.echoRow + 1);
  }
}

// ---------------------------------------------------------------- stop prompt and goodbye

TEST(Screens, StopPromptWipesTheTitle) {
  Session s;
  s.terminal.Type("k");
  EXPECT_EQ(s.Run([] {
    ShowTitleScreen();
    ShowStopPrompt();
  }),
            -1);
  ExpectScreen(s.screen, Picture("stop_prompt"), 51, 25);
}

TEST(Screens, GoodbyeLooksTheSameWhateverColourTheLastBlockHad) {
  // Blocks come in 1 to 15; a blinking colour must not show either.
  for (int color : {1, 4, 7, 14, 15, 26}) {
    SCOPED_TRACE(color);
    Session s;
    const int status = s.Run([&] {
      ShowStopPrompt();
      FlashBlock(40, 10, color, 100);
      ShowGoodbye();
    });
    EXPECT_EQ(status, -1);
    ExpectScreen(s.screen, Picture("goodbye"), 1, 4);
  }
}

TEST(Screens, InterruptNoticedAsTheGoodbyeStartsEchoesBelowItsLine) {
  Session s;
  const int status = s.Run([&s] {
    ShowStopPrompt();
    s.terminal.InterruptAt(s.terminal.Now());
    ShowGoodbye();
    ADD_FAILURE() << "the goodbye returned";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  Golden want = Picture("goodbye");
  want.Put(1, 2, "^", 'e', false);
  want.Put(2, 2, "C", 'e', false);
  ExpectScreen(s.screen, want, 1, 3);
}

// ---------------------------------------------------------------- the whole run

// What the screen shows after a write during a run.
enum class Shows { Other, Title, Prompt, Block, Goodbye };

bool Matches(const sim::VtScreen& screen, const Golden& golden) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (CellMismatch(screen, golden, c, r)) return false;
  return true;
}

// The prompt and some of one 5 x 3 block of one colour above row 25, nothing else.
bool PromptAndBlock(const sim::VtScreen& screen) {
  const Golden& prompt = Picture("stop_prompt");
  int left = 81, right = 0, top = 26, bottom = 0, color = -1;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const sim::Look look = screen.At(c, r);
      if (prompt.color[r - 1][c - 1] != '.' || look.glyph == " ") {
        if (CellMismatch(screen, prompt, c, r)) return false;
        continue;
      }
      if (look.glyph != "█" || look.blink || r == 25 || (color >= 0 && look.fg != color)) return false;
      color = look.fg;
      left = std::min(left, c);
      right = std::max(right, c);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
    }
  }
  return color > 0 && right - left < 5 && bottom - top < 3;
}

Shows Classify(const sim::VtScreen& screen) {
  if (Matches(screen, Picture("title"))) return Shows::Title;
  if (Matches(screen, Picture("stop_prompt"))) return Shows::Prompt;
  if (Matches(screen, Picture("goodbye"))) return Shows::Goodbye;
  if (PromptAndBlock(screen)) return Shows::Block;
  return Shows::Other;
}

TEST(Screens, TheRunShowsTitlePromptBlocksAndGoodbyeInTurn) {
  struct Case {
    const char* name;
    const char* titleKey;
    sim::Nanos stopAt;
    int blocks;
    std::size_t keysLeft;
  };
  const std::vector<Case> cases = {
      {"a key, then a stop key during the third block", "x", Ms(5000 + 700), 3, 1},
      // The late key only ends a run that goes on by mistake.
      {"a function key: its second part ends the run after one block", "\x1b[15~", Ms(60'000), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    std::vector<Shows> seen;
    s.afterWrite = [&] {
      const Shows now = Classify(s.screen);
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    };
    s.terminal.Type(c.titleKey);
    s.terminal.TypeAt(c.stopAt, "s");
    EXPECT_EQ(sim::RunOn(s.terminal, [] { RunDisplay(); }), 0);
    std::vector<Shows> want = {Shows::Other, Shows::Title};
    for (int b = 0; b < c.blocks; ++b) want.insert(want.end(), {Shows::Prompt, Shows::Block});
    want.insert(want.end(), {Shows::Prompt, Shows::Goodbye});
    EXPECT_EQ(seen, want);
    EXPECT_EQ(s.terminal.Pauses().size(), static_cast<std::size_t>(c.blocks));
    ExpectScreen(s.screen, Picture("goodbye"), 1, 4);
    EXPECT_EQ(s.terminal.KeysLeft(), c.keysLeft) << "the stop key is never taken";
  }
}

// ---------------------------------------------------------------- the end

// From (column, row) on, every blank cell carries the start's colours, light
// gray on black: whatever writes on after the program (the shell, and the
// terminal's cursor) takes the colours of the cells it is on.
void ExpectStartColoursFrom(const sim::VtScreen& screen, int column, int row) {
  std::vector<std::string> found;
  for (int r = row; r <= 25; ++r) {
    for (int c = r == row ? column : 1; c <= 80; ++c) {
      const sim::Look seen = screen.At(c, r);
      if (seen.glyph == " " && (seen.fg != 7 || seen.bg != 0 || seen.blink)) {
        found.push_back("(" + std::to_string(c) + ", " + std::to_string(r) + "): " + Describe(seen));
      }
    }
  }
  EXPECT_TRUE(found.empty()) << "blanks not in light gray on black: " << Report(found);
}

TEST(Screens, TheEndLeavesTheBlanksFromTheCursorOnInTheStartsColours) {
  for (int color : {1, 4, 14, 26}) {
    SCOPED_TRACE(color);
    Session s;
    EXPECT_EQ(s.Run([&] {
      ShowStopPrompt();
      FlashBlock(40, 10, color, 100);
      ShowGoodbye();
      ConsoleExit(0);
    }),
              0);
    ExpectScreen(s.screen, Picture("goodbye"), 1, 4);
    ExpectStartColoursFrom(s.screen, 1, 4);
  }
}

TEST(Screens, AnInterruptInABlocksPauseLeavesTheRestOfTheBlockAndTheBlanksInTheStartsColours) {
  Session s;
  s.terminal.InterruptAt(Ms(50));  // drawing takes no time: the pause is 0 to 100 ms
  EXPECT_EQ(s.Run([] {
    ShowStopPrompt();
    FlashBlock(40, 10, 12, 100);
    ADD_FAILURE() << "the block's erase went on";
  }),
            console::kExitInterrupted);
  Golden want = Picture("stop_prompt");
  want.Put(45, 10, "^", 'c', false);
  want.Put(46, 10, "C", 'c', false);
  for (int r = 11; r <= 12; ++r)
    for (int c = 40; c <= 44; ++c) want.Put(c, r, "█", 'c', false);
  ExpectScreen(s.screen, want, 1, 11);
  ExpectStartColoursFrom(s.screen, 1, 11);
}

}  // namespace
