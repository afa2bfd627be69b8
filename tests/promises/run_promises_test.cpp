// The run and the block flash on the simulated terminal: the order of the
// three draws, the block's 16-bit row counter, and the bell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "console/console.h"
#include "run/flash_block.h"
#include "run/random.h"
#include "run/run_display.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::Ms;
using sim::SimTerminal;

const std::string kFull = "\xe2\x96\x88";

struct Block {
  int column, row, color;
  bool operator==(const Block&) const = default;
};

void PrintTo(const Block& b, std::ostream* os) { *os << "(" << b.column << ", " << b.row << ") colour " << b.color; }

// The block on the screen, once all 15 of its cells are drawn.
bool WholeBlock(const sim::VtScreen& screen, Block& found) {
  int count = 0;
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const sim::Look look = screen.At(c, r);
      if (look.glyph != kFull) continue;
      if (count++ == 0) found = {c, r, look.fg};
    }
  }
  return count == 15;
}

TEST(Run, EachBlockIsDrawnFromItsThreeFractionsInTheOrderColumnRowColour) {
  constexpr std::uint64_t kSeed = 20240917;
  constexpr int kBlocks = 40;
  // What the generator gives from this seed, taken three fractions a block.
  FixRandomSeed(kSeed);
  std::vector<Block> want;
  SimTerminal quiet;
  sim::RunOn(quiet, [&] {
    ConsoleStart();
    SeedRandomFromClock();
    for (int i = 0; i < kBlocks; ++i) {
      const double column = RandomFraction(), row = RandomFraction(), color = RandomFraction();
      want.push_back(
          {static_cast<int>(column * 75) + 1, static_cast<int>(row * 22) + 1, static_cast<int>(color * 15) + 1});
    }
  });

  SimTerminal terminal;
  sim::VtScreen screen;
  std::vector<Block> shown;
  bool whole = false;
  terminal.onWrite = [&](std::string_view bytes) {
    screen.Feed(bytes);
    Block block{};
    const bool now = WholeBlock(screen, block);
    if (now && !whole) shown.push_back(block);
    whole = now;
  };
  terminal.Type("x");
  // Blocks 1 to 9 stay 2500 ms, 10 to 19 2400 ms and so on.
  sim::Nanos end = 0;
  for (int n = 1; n <= kBlocks; ++n) end += Ms(2500 - 100 * (n / 10));
  terminal.TypeAt(end - Ms(50), "s");
  EXPECT_EQ(sim::RunOn(terminal, [] { RunDisplay(); }), 0);
  FixRandomSeed(std::nullopt);
  ASSERT_EQ(shown.size(), want.size());
  for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(shown[i], want[i]) << "block " << i + 1;
}

struct RowCase {
  std::int16_t row;
  int drawnFrom, drawnTo, drawnRow;  // the cells left showing the block
  int cursorColumn, cursorRow;
};

// Flashes a block from a cursor at (20, 10); tells on standard error what is
// not as the case says, and gives how many things were wrong.
int WrongAfterFlash(const RowCase& c) {
  SimTerminal terminal;
  sim::VtScreen screen;
  terminal.onWrite = [&](std::string_view bytes) { screen.Feed(bytes); };
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ConsoleClear();
    ConsoleMoveTo(20, 10);
    FlashBlock(3, c.row, 4, 0);
  });
  int wrong = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int column = 1; column <= 80; ++column) {
      const bool drawn = r == c.drawnRow && column >= c.drawnFrom && column <= c.drawnTo;
      const sim::Look look = screen.At(column, r);
      if ((look.glyph == kFull) != drawn || (drawn && look.fg != 4)) {
        std::fprintf(stderr, "(%d, %d) shows '%s'\n", column, r, look.glyph.c_str());
        ++wrong;
      }
    }
  }
  if (screen.CursorColumn() != c.cursorColumn || screen.CursorRow() != c.cursorRow) {
    std::fprintf(stderr, "cursor at (%d, %d)\n", screen.CursorColumn(), screen.CursorRow());
    ++wrong;
  }
  return wrong;
}

// Where the console's moves land when the block's rows leave the 16-bit
// range: the row counter wraps as the block's row does, each row's low
// eight bits go to ConsoleMoveTo, and a row off the screen leaves the
// cursor where it is. So the block flash always ends, after three rows.
TEST(FlashBlock, RowsPastTheTopOfTheCounterWrapAndTheFlashEnds) {
  // Row 32766: rows 254, 255 and 0, none on the screen, so all six
  // statements go on from the cursor. Row 32767: rows 255, 0 and 1, so the
  // third row is drawn and erased on row 1 and the first two stay drawn at
  // the cursor.
  for (const RowCase& c : {RowCase{32766, 20, 34, 10, 50, 10}, RowCase{32767, 20, 29, 10, 8, 1}}) {
    SCOPED_TRACE(c.row);
    // alarm: a row counter that never reaches its end would spin for ever.
    EXPECT_EXIT(
        {
          alarm(10);
          _exit(WrongAfterFlash(c) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(Console, EveryCode7RingsTheBellOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    int bells;
  };
  const std::vector<Case> cases = {
      {"one", {"\a"}, 1},
      {"three in one statement", {"\a\a\a"}, 3},
      {"between glyphs", {"x\ay\a"}, 2},
      {"in two statements", {"\a", "a\a\a"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimTerminal terminal;
    sim::VtScreen screen;
    terminal.onWrite = [&](std::string_view bytes) { screen.Feed(bytes); };
    sim::RunOn(terminal, [&] {
      ConsoleStart();
      for (const std::string& statement : c.statements) {
        ConsolePutText(statement);
        ConsoleEndWrite();
      }
    });
    EXPECT_EQ(screen.Bells(), c.bells);
  }
}

}  // namespace
