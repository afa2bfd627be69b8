// The outline routines through the real console, as the emulator shows them:
// small outlines, the odd ones above all, against pictures of what they leave.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "screens/outline/outline.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::SimTerminal;

// Glyphs in a UTF-8 string: every byte that does not continue a character.
int GlyphCount(const std::string& text) {
  int count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A whole row of the screen: text from column 1, then empty cells.
std::string Row(const std::string& text) { return text + std::string(80 - GlyphCount(text), ' '); }

// A cleared screen in the simulated terminal, seen through the emulator.
struct Drawing {
  Drawing() {
    terminal.onWrite = [this](std::string_view bytes) {
      screen.Feed(bytes);
      if (afterWrite) afterWrite();
    };
  }
  // Clears, sets color, then draws; the status the console ended with (-1: none).
  int Draw(std::uint8_t color, const std::function<void()>& draw) {
    return sim::RunOn(terminal, [&] {
      ConsoleStart();
      ConsoleClear();
      ConsoleSetColor(color);
      draw();
    });
  }
  SimTerminal terminal;
  sim::VtScreen screen;
  std::function<void()> afterWrite;
};

struct PictureCase {
  const char* name;
  std::function<void()> draw;
  int column, row;                   // where the picture's top-left corner lies
  std::vector<std::string> picture;  // ' ' for an empty cell
  int cursorColumn, cursorRow;       // where the last glyph left the cursor
};

// clang-format off
const std::vector<PictureCase> kPictures = {
    {"an ordinary shade frame", [] { DrawShadeFrame(2, 7, 2, 5, 178); }, 2, 2,
     {"▓▓▓▓▓▓",
      "▓    ▓",
      "▓    ▓",
      "▓▓▓▓▓▓"}, 8, 5},
    {"a single-line box", [] { DrawLineBox(2, 7, 2, 5, 1); }, 2, 2,
     {"┌────┐",
      "│    │",
      "│    │",
      "└────┘"}, 8, 4},
    {"a double-line box", [] { DrawLineBox(2, 7, 2, 5, 2); }, 2, 2,
     {"╔════╗",
      "║    ║",
      "║    ║",
      "╚════╝"}, 8, 4},
    {"a shade frame of one row", [] { DrawShadeFrame(3, 7, 2, 2, 177); }, 3, 2,
     {"▒▒▒▒▒"}, 8, 2},
    {"a shade frame of one column", [] { DrawShadeFrame(4, 4, 2, 5, 176); }, 4, 2,
     {"░", "░", "░", "░"}, 5, 5},
    {"a shade frame with right < left: sides only", [] { DrawShadeFrame(7, 3, 2, 4, 177); }, 3, 2,
     {"▒   ▒",
      "▒   ▒",
      "▒   ▒"}, 4, 4},
    {"a shade frame with bottom < top: edges only", [] { DrawShadeFrame(3, 6, 5, 2, 177); }, 3, 2,
     {"▒▒▒▒",
      "    ",
      "    ",
      "▒▒▒▒"}, 7, 2},
    {"glyph 433 draws as 177", [] { DrawShadeFrame(2, 4, 2, 4, 433); }, 2, 2,
     {"▒▒▒",
      "▒ ▒",
      "▒▒▒"}, 5, 4},
    {"glyph -79 draws as 177", [] { DrawShadeFrame(2, 4, 2, 4, -79); }, 2, 2,
     {"▒▒▒",
      "▒ ▒",
      "▒▒▒"}, 5, 4},
    {"positions reach the console as their low eight bits", [] { DrawShadeFrame(258, 260, 514, 516, 178); }, 2, 2,
     {"▓▓▓",
      "▓ ▓",
      "▓▓▓"}, 5, 4},
    {"a shade frame in the last column: the cursor wraps on, nothing lands in column 1",
     [] { DrawShadeFrame(77, 80, 2, 4, 177); }, 77, 2,
     {"▒▒▒▒",
      "▒  ▒",
      "▒▒▒▒"}, 1, 5},
    {"a line box in the last column", [] { DrawLineBox(76, 80, 2, 5, 1); }, 76, 2,
     {"┌───┐",
      "│   │",
      "│   │",
      "└───┘"}, 1, 5},
    {"a box with right = left + 1: the corners replace the only horizontals",
     [] { DrawLineBox(3, 4, 2, 4, 1); }, 3, 2,
     {"┌┐",
      "││",
      "└┘"}, 5, 3},
    {"a box with right = left: right-hand corners over left-hand ones", [] { DrawLineBox(5, 5, 2, 4, 2); }, 5, 2,
     {"╗",
      "║",
      "╝"}, 6, 3},
    {"a box with right < left", [] { DrawLineBox(6, 3, 2, 4, 1); }, 3, 2,
     {"┐  ┌",
      "│  │",
      "┘  └"}, 4, 3},
    {"a box with bottom = top: the bottom edge over the top one", [] { DrawLineBox(3, 7, 2, 2, 1); }, 3, 2,
     {"└───┘"}, 8, 2},
    {"a box with bottom = top + 1: edges only", [] { DrawLineBox(3, 7, 2, 3, 2); }, 3, 2,
     {"╔═══╗",
      "╚═══╝"}, 8, 3},
};
// clang-format on

TEST(Outline, LeavesThePictureAndNothingElse) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    Drawing d;
    d.Draw(11, c.draw);
    for (int r = 1; r <= 25; ++r) {
      const int index = r - c.row;
      const bool inPicture = index >= 0 && index < static_cast<int>(c.picture.size());
      const std::string want = inPicture ? std::string(c.column - 1, ' ') + c.picture[index] : "";
      EXPECT_EQ(d.screen.RowText(r), Row(want)) << "row " << r;
    }
    EXPECT_EQ(d.screen.CursorColumn(), c.cursorColumn);
    EXPECT_EQ(d.screen.CursorRow(), c.cursorRow);
  }
}

// Whatever colour the caller set is on every cell drawn, and still current after.
TEST(Outline, DrawsInTheCallersColourAndSetsNone) {
  struct Case {
    std::uint8_t set;
    int fg;
    bool blink;
  };
  for (const Case& c : {Case{1, 1, false}, Case{12, 12, false}, Case{26, 10, true}, Case{143, 15, true}}) {
    SCOPED_TRACE(static_cast<int>(c.set));
    Drawing d;
    d.Draw(c.set, [] {
      DrawShadeFrame(2, 9, 2, 6, 177);
      DrawLineBox(12, 19, 2, 6, 2);
      DrawLineBox(22, 29, 2, 6, 1);
      ConsoleMoveTo(1, 10);
      ConsolePutText("after");
      ConsoleEndWrite();
    });
    int drawn = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) {
        const sim::Look look = d.screen.At(col, r);
        ASSERT_EQ(look.bg, 0) << "(" << col << ", " << r << ")";
        if (look.glyph == " ") continue;
        ++drawn;
        ASSERT_EQ(look.fg, c.fg) << "(" << col << ", " << r << ")";
        ASSERT_EQ(look.blink, c.blink) << "(" << col << ", " << r << ")";
      }
    }
    EXPECT_EQ(drawn, 3 * 22 + 5) << "three outlines of 22 cells and the text";
  }
}

// Every glyph is a statement of its own, so every glyph is one terminal write.
TEST(Outline, WritesEachGlyphOnItsOwn) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    int glyphs;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"shade frame: two edges of 6 and two sides of 4", [] { DrawShadeFrame(2, 7, 2, 5, 177); }, 20},
      {"single box: corners, two runs of 5, two side rows", [] { DrawLineBox(2, 7, 2, 5, 1); }, 18},
      {"double box of the title's size", [] { DrawLineBox(27, 54, 7, 11, 2); }, 64},
      {"shade frame with right < left: sides only", [] { DrawShadeFrame(7, 3, 2, 4, 177); }, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    d.Draw(14, c.draw);
    EXPECT_EQ(d.terminal.Writes(), c.glyphs);
  }
}

// Each glyph's statement acts on the interrupt key: the outline stops half drawn.
TEST(Outline, AnInterruptStopsTheOutlineAtTheNextGlyph) {
  Drawing d;
  d.afterWrite = [&d] {
    if (d.terminal.Writes() == 3) d.terminal.InterruptAt(d.terminal.Now());
  };
  EXPECT_EQ(d.Draw(14, [] { DrawLineBox(2, 7, 2, 5, 1); }), console::kExitInterrupted);
  EXPECT_EQ(d.screen.RowText(2), Row(" ┌──^C"));
  EXPECT_EQ(d.screen.RowText(5), Row("")) << "nothing after the echo";
  EXPECT_EQ(d.screen.CursorColumn(), 1);
  EXPECT_EQ(d.screen.CursorRow(), 3);
}

}  // namespace
