// What the terminal can do to the program while it runs, on the simulated
// terminal: resizes and stops (repaints), a flood of any bytes, a long run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <random>

#include "console/console.h"
#include "console/platform.h"
#include "run/run_display.h"
#include "screens/title_screen.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::Ms;
using sim::SimTerminal;
using sim::VtScreen;

// Feeds one emulator with everything and another, of the new size, with what
// comes from the moment of a resize on: that must paint the screen anew.
struct Repaints {
  explicit Repaints(SimTerminal& terminal) : terminal(terminal) {
    terminal.onWrite = [this](std::string_view bytes) {
      whole.Feed(bytes);
      if (from >= 0 && this->terminal.Now() >= from) after->Feed(bytes);
    };
  }
  void ResizeAt(sim::Nanos at, int columns, int rows) {
    terminal.ResizeAt(at, columns, rows);
    from = at;
    after = std::make_unique<VtScreen>(rows, columns);
  }
  SimTerminal& terminal;
  VtScreen whole;
  std::unique_ptr<VtScreen> after;
  sim::Nanos from = -1;
};

// The part of a row text of the full screen that fits in columns cells.
std::string Cells(const VtScreen& screen, int row, int columns) {
  std::string text;
  for (int c = 1; c <= columns; ++c) text += screen.At(c, row).glyph;
  return text;
}

TEST(Repaint, AResizeDuringAPauseRepaintsAndKeepsTheDeadline) {
  SimTerminal terminal;
  Repaints watch(terminal);
  watch.ResizeAt(Ms(1000), 100, 30);
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ConsoleSetColor(13);
    ConsoleClear();
    ConsoleMoveTo(10, 10);
    ConsolePutText("still here");
    ConsoleEndWrite();
    ConsolePause(2500);
    EXPECT_EQ(terminal.Now(), Ms(2500)) << "the pause ends when it would have";
  });
  ASSERT_TRUE(watch.after);
  EXPECT_EQ(Cells(*watch.after, 10, 25), "         still here      ");
  EXPECT_EQ(watch.after->At(10, 10).fg, 13);
  EXPECT_EQ(watch.after->CursorColumn(), 20);
}

TEST(Repaint, ATerminalTooSmallShowsWhatFitsAndAllAgainWhenLargeEnough) {
  SimTerminal terminal;
  Repaints watch(terminal);
  VtScreen full;  // the title screen as drawn on a terminal of the right size
  terminal.Type("x");
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ShowTitleScreen();
  });
  full.Feed(terminal.Output());

  SimTerminal again;
  Repaints small(again);
  small.ResizeAt(Ms(100), 60, 20);
  again.TypeAt(Ms(200), "x");
  sim::RunOn(again, [&] {
    ConsoleStart();
    ShowTitleScreen();
  });
  ASSERT_TRUE(small.after);
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(small.after->RowText(r), Cells(full, r, 60)) << "row " << r;
  EXPECT_EQ(small.after->CursorColumn(), 53);
  EXPECT_EQ(small.after->CursorRow(), 20) << "the cursor waits at the edge";

  SimTerminal third;
  Repaints grown(third);
  third.ResizeAt(Ms(100), 60, 20);
  grown.ResizeAt(Ms(150), 80, 25);
  third.TypeAt(Ms(200), "x");
  sim::RunOn(third, [&] {
    ConsoleStart();
    ShowTitleScreen();
  });
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(grown.after->RowText(r), full.RowText(r)) << "row " << r;
  EXPECT_EQ(grown.after->At(30, 9), full.At(30, 9)) << "colours and blink too";
}

TEST(Repaint, AStopAndContinueDuringTheKeyWaitRepaints) {
  SimTerminal terminal;
  Repaints watch(terminal);
  watch.ResizeAt(Ms(500), 80, 25);  // what continuing looks like: same size, screen unknown
  terminal.TypeAt(Ms(600), "x");
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ShowTitleScreen();
  });
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(watch.after->RowText(r), watch.whole.RowText(r)) << "row " << r;
}

TEST(AnyBytes, AFloodOfGarbageBecomesKeysAndTheInterruptStillWorks) {
  std::mt19937 random(7);
  std::string flood;
  const std::string pieces[] = {"\x1b", "\x1b[", "\x1bO", "[", ";", "1", "5", "~", "\xc3", "\xa9", "\xff", "\x80", "A"};
  while (flood.size() < 100'000) {
    if (random() % 3 == 0) {
      flood += pieces[random() % std::size(pieces)];
    } else {
      flood += static_cast<char>(random() % 256);
    }
  }
  flood.erase(std::remove(flood.begin(), flood.end(), '\x1c'), flood.end());
  SimTerminal terminal;
  terminal.KeepOutput(false);
  long keys = 0;
  const int status = sim::RunOn(terminal, [&] {
    ConsoleStart();
    terminal.Type(flood);
    while (ConsoleKeyWaiting()) {
      ConsoleTakeKey();
      ++keys;
    }
    EXPECT_EQ(terminal.KeysLeft(), 0u);
    terminal.InterruptAt(terminal.Now());
    ConsoleTakeKey();
    ADD_FAILURE() << "the interrupt key did not act";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  EXPECT_GT(keys, 30'000);
}

long HeapInUse() { return static_cast<long>(mallinfo2().uordblks); }

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(LongRun, AMillionBlocksUseNoMoreMemoryThanTheFirstHundred) {
  constexpr long kBlocks = 1'000'000;
  SimTerminal terminal;
  terminal.KeepOutput(false);
  terminal.KeepPauses(false);
  terminal.Type("x");
  // Blocks 1 to 239 take 321.5 s, every later one 100 ms.
  terminal.TypeAt(Ms(321'500) + Ms(100) * (kBlocks - 240) + Ms(50), "s");
  long writes = 0, heapAt100 = -1, heapAtEnd = -1, rssAt100 = -1, rssAtEnd = -1;
  bool inRun = false;
  // The first look at /proc allocates what stdio keeps: take it before counting.
  ResidentKb();
  HeapInUse();
  terminal.onWrite = [&](std::string_view bytes) {
    if (!inRun) {  // counted from the first block on
      inRun = bytes.find("PRESS ANY KEY TO STOP") != std::string_view::npos;
      return;
    }
    ++writes;
    if (writes == 100 * 6) {
      heapAt100 = HeapInUse();
      rssAt100 = ResidentKb();
    }
    if (writes == kBlocks * 6 - 3) {  // the last block drawn, before the key that ends the run
      heapAtEnd = HeapInUse();
      rssAtEnd = ResidentKb();
    }
  };
  EXPECT_EQ(sim::RunOn(terminal, [] { RunDisplay(); }), 0);
  EXPECT_EQ(writes, kBlocks * 6 + 3 + 1) << "six writes a block, the goodbye, the end";
  EXPECT_EQ(heapAtEnd, heapAt100) << "heap in use, bytes";
  EXPECT_LE(rssAtEnd, rssAt100 + 64) << "resident, kB";
  std::printf("resident after 100 blocks: %ld kB, after %ld blocks: %ld kB; heap in use %ld and %ld bytes\n", rssAt100,
              kBlocks, rssAtEnd, heapAt100, heapAtEnd);
}

}  // namespace
