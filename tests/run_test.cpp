// The run of blocks on the simulated terminal with its virtual clock.
#include <gtest/gtest.h>

#include <set>

#include "console/console.h"
#include "console/platform.h"
#include "run/flash_block.h"
#include "run/random.h"
#include "run/run_display.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::Ms;
using sim::SimTerminal;

// When block n (from 1) starts, on a virtual clock where drawing takes no time.
sim::Nanos BlockStart(int n) {
  sim::Nanos t = 0;
  // Adds up the pauses of the blocks before n, so BlockStart(1) is 0 and BlockStart(11) is 9 x
  // 2500 + 2400 = 24,900 ms. The integer division makes the step fall on blocks 10, 20 and so on.
  // From block 240 the pause is held at 100, since the formula would reach 0 at block 250.
  for (int k = 1; k < n; ++k) t += Ms(k < 240 ? 2500 - 100 * (k / 10) : 100);
  return t;
}

// Gives the exit status of the run. The title screen takes one key first, so a test has to type
// that key or the first block never starts.
int RunProgram(SimTerminal& terminal) {
  return sim::RunOn(terminal, [] { RunDisplay(); });
}

TEST(Run, PacingShortensEveryTenBlocksDownToTheFloor) {
  SimTerminal terminal;
  terminal.KeepOutput(false);
  terminal.Type("x");  // the title screen's key
  // The key comes halfway through the 100 ms pause of block 1000, so that block is the last and
  // exactly 1000 pauses are recorded. The title costs no virtual time because its key is already
  // waiting.
  terminal.TypeAt(BlockStart(1000) + Ms(50), "s");
  EXPECT_EQ(RunProgram(terminal), 0);
  const auto& pauses = terminal.Pauses();
  ASSERT_EQ(pauses.size(), 1000u);
  // The pairs sit on both sides of a change (9 and 10, 19 and 20, 229 and 230, 239 and 240), so a
  // step one block early or late fails.
  const std::vector<std::pair<int, int>> want = {{1, 2500},  {9, 2500},  {10, 2400}, {19, 2400}, {20, 2300},
                                                 {229, 300}, {230, 200}, {239, 200}, {240, 100}, {1000, 100}};
  for (auto [block, ms] : want) EXPECT_EQ(pauses[block - 1].length, Ms(ms)) << "block " << block;
  EXPECT_EQ(BlockStart(240), Ms(321'500)) << "blocks 1 to 239 take 5 minutes 21.5 seconds";
}

TEST(Run, GoesOnPastTheCounterWrap) {
  SimTerminal terminal;
  terminal.KeepOutput(false);
  terminal.Type("x");
  // More than 65,535, the largest 16-bit count, so a block number kept in 16 bits starts over
  // during this run, and the pace must not go back to 2500 ms with it.
  const int blocks = 70'000;
  // Blocks from 240 on last 100 ms each, so block 70,000 starts 69,760 x 100 ms after block 240.
  terminal.TypeAt(BlockStart(240) + Ms(100) * (blocks - 240) + Ms(50), "s");
  EXPECT_EQ(RunProgram(terminal), 0);
  const auto& pauses = terminal.Pauses();
  ASSERT_EQ(pauses.size(), static_cast<size_t>(blocks));
  for (int block = 240; block <= blocks; ++block) {
    ASSERT_EQ(pauses[block - 1].length, Ms(100)) << "block " << block;
  }
}

// What the screen shows while each block's pause runs.
struct Watch {
  // The callback holds this, so a Watch must stay where it was built: a copy's callback would
  // still feed the first one's screen.
  Watch() {
    terminal.onWrite = [this](std::string_view bytes) { screen.Feed(bytes); };
  }
  SimTerminal terminal;
  sim::VtScreen screen;
};

TEST(Run, BlocksStayInTheirRangesOneAtATime) {
  // A fixed seed gives the same 1500 blocks each time, so whether every column, row and colour
  // turns up below does not depend on luck.
  FixRandomSeed(12345);
  Watch watch;
  watch.terminal.KeepOutput(false);
  watch.terminal.Type("x");
  const int blocks = 1500;
  watch.terminal.TypeAt(BlockStart(blocks) + Ms(50), "s");
  std::set<int> columns, rows, colors;
  int checked = 0;
  SimTerminal& t = watch.terminal;
  // Checked at every write that ends a block's drawing: the third since its start.
  int writesInRun = -1;
  // This replaces the callback set by Watch, so it has to feed the screen itself.
  t.onWrite = [&](std::string_view bytes) {
    watch.screen.Feed(bytes);
    // Counting starts after the write that shows the prompt, which makes the first block's first
    // write number 1.
    if (writesInRun < 0) {
      if (watch.screen.RowText(25).find("PRESS ANY KEY TO STOP") != std::string::npos) writesInRun = 0;
      return;
    }
    // A block takes six writes, three to draw and three to erase, so it is whole after writes 3,
    // 9, 15 and so on. The second test keeps the goodbye out: its third write is number 9003,
    // which also leaves 3 when divided by 6.
    if (++writesInRun % 6 != 3 || checked == blocks) return;
    int left = 99, top = 99, count = 0, color = -1;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const sim::Look look = watch.screen.At(c, r);
        if (look.glyph == " ") continue;
        if (r == 25) continue;  // the prompt
        ASSERT_EQ(look.glyph, "\xe2\x96\x88") << "(" << c << ", " << r << ")";
        ASSERT_FALSE(look.blink);
        // The scan goes row by row from the left, so the first glyph found is the block's top-left
        // corner, and the other cells are measured from it.
        if (count == 0) {
          left = c;
          top = r;
          color = look.fg;
        }
        ASSERT_EQ(look.fg, color);
        ASSERT_TRUE(c >= left && c < left + 5 && r >= top && r < top + 3) << "one 5 x 3 block only";
        ++count;
      }
    }
    // With every cell inside the 5 x 3 area, a count of 15 means the block has no gaps.
    ASSERT_EQ(count, 15);
    // Offset 29 is column 30, so the prompt fills columns 30 to 50 and must outlast each block's
    // drawing.
    ASSERT_EQ(watch.screen.RowText(25).substr(29, 21), "PRESS ANY KEY TO STOP");
    columns.insert(left);
    rows.insert(top);
    colors.insert(color);
    ++checked;
  };
  EXPECT_EQ(RunProgram(t), 0);
  // The fixed seed outlives the run, so it is removed before it can reach later tests.
  FixRandomSeed(std::nullopt);
  EXPECT_EQ(checked, blocks);
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(*columns.begin(), 1);
  EXPECT_EQ(*columns.rbegin(), 75);
  // Whole numbers with lowest 1, highest 75 and 75 different values must include every column. The
  // rows and colours below are proved the same way.
  EXPECT_EQ(columns.size(), 75u);
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), 22);
  EXPECT_EQ(rows.size(), 22u);
  EXPECT_EQ(*colors.begin(), 1) << "never black";
  EXPECT_EQ(*colors.rbegin(), 15);
  EXPECT_EQ(colors.size(), 15u);
}

TEST(Run, AKeyDuringABlockEndsTheRunAfterItsEraseAndStaysUnread) {
  Watch watch;
  watch.terminal.Type("x");
  watch.terminal.TypeAt(Ms(1000), "s");
  EXPECT_EQ(RunProgram(watch.terminal), 0);
  ASSERT_EQ(watch.terminal.Pauses().size(), 1u);
  EXPECT_EQ(watch.terminal.Pauses()[0].length, Ms(2500)) << "the block is not cut short";
  EXPECT_EQ(watch.terminal.KeysLeft(), 1u) << "the key that ended the run is never taken";
  EXPECT_NE(watch.screen.RowText(1).find("GOODBYE"), std::string::npos);
}

TEST(Run, AKeyAlreadyWaitingEndsTheRunAfterExactlyOneBlock) {
  struct Case {
    const char* name;
    const char* typed;
  };
  // Nothing is typed later, so the run can end only if the title's one key leaves something
  // unread: the b in the first case, and in the others a further part of the single key pressed.
  for (const Case& c : {Case{"two keys at the title", "ab"}, Case{"a function key at the title", "\x1b[15~"},
                        Case{"a cursor key at the title", "\x1bOA"}}) {
    SCOPED_TRACE(c.name);
    SimTerminal terminal;
    terminal.Type(c.typed);
    EXPECT_EQ(RunProgram(terminal), 0);
    EXPECT_EQ(terminal.Pauses().size(), 1u);
  }
}

TEST(Run, InterruptDuringAPauseDrawsThatStatementThenTheEcho) {
  // A block of a fixed seed, away from the right edge: "^C" and the line end
  // after a block in columns 74 or 75 would wrap and go one row further.
  FixRandomSeed(12345);
  Watch watch;
  watch.terminal.Type("x");
  watch.terminal.InterruptAt(Ms(1200));
  EXPECT_EQ(RunProgram(watch.terminal), console::kExitInterrupted);
  FixRandomSeed(std::nullopt);
  ASSERT_EQ(watch.terminal.Pauses().size(), 1u);
  // The first erase row is out, then "^C" after it; the other two rows stay drawn.
  int top = 0, left = 0;
  for (int r = 1; r <= 24 && top == 0; ++r)
    for (int c = 1; c <= 80; ++c)
      if (watch.screen.At(c, r).glyph == "\xe2\x96\x88") {
        // The block's first row is already erased, so the first full cell found is in its second
        // row, and the top is one row higher.
        top = r - 1;
        left = c;
        break;
      }
  ASSERT_GT(top, 0);
  ASSERT_LT(left, 74);
  EXPECT_EQ(watch.screen.RowText(top).substr(left - 1, 7), "     ^C");
  // A full block is three bytes in UTF-8, so five cells are 15 bytes. The offset can still be left
  // - 1 because the cells before the block are one-byte blanks.
  EXPECT_EQ(watch.screen.RowText(top + 1).substr(left - 1, 15),
            "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88");
  EXPECT_EQ(watch.screen.RowText(top + 2).substr(left - 1, 15),
            "\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88");
  EXPECT_EQ(watch.screen.CursorColumn(), 1);
  EXPECT_EQ(watch.screen.CursorRow(), top + 1);
}

TEST(RandomNumbers, FractionsStayBelowOneAndTheClockSeedsDiffer) {
  // A seed fixed by an earlier test would hide the clock, so it is cleared first.
  FixRandomSeed(std::nullopt);
  SimTerminal terminal;
  RunOn(terminal, [&] {
    ConsoleStart();
    terminal.SetTimeOfDay(1'000'000'000);
    SeedRandomFromClock();
    const double first = RandomFraction();
    double low = 1, high = 0;
    for (int i = 0; i < 100'000; ++i) {
      const double f = RandomFraction();
      ASSERT_GE(f, 0.0);
      ASSERT_LT(f, 1.0);
      low = std::min(low, f);
      high = std::max(high, f);
    }
    // Among 100,000 even draws about 100 fall below 0.001 and about 100 above 0.999, so a
    // generator that misses either end of the range is noticed.
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
    SeedRandomFromClock();
    EXPECT_EQ(RandomFraction(), first) << "the same time of day, the same sequence";
    terminal.SetTimeOfDay(1'000'000'001);
    SeedRandomFromClock();
    EXPECT_NE(RandomFraction(), first) << "two seedings at different times draw different sequences";
  });
}

TEST(RandomNumbers, RoundingAndIntegerPart) {
  EXPECT_EQ(IntPart(74.999), 74.0);
  EXPECT_EQ(IntPart(0.0), 0.0);
  // The integer part is cut towards zero; rounding down would give -3.
  EXPECT_EQ(IntPart(-2.5), -2.0);
  EXPECT_EQ(RoundToInt(75.0), 75);
  // Rounding halves to the even number would give 2 here.
  EXPECT_EQ(RoundToInt(2.5), 3);
  EXPECT_EQ(RoundToInt(-2.5), -3) << "halves away from zero";
}

}  // namespace
