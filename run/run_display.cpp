#include "run/run_display.h"

#include <cstdint>

#include "console/console.h"
#include "run/block_place.h"
#include "run/flash_block.h"
#include "run/random.h"
#include "screens/run_screens.h"
#include "screens/title_screen.h"

namespace {

constexpr std::int16_t kFirstPause = 2500;
constexpr std::int16_t kSpeedUpStep = 100;
constexpr std::int16_t kShortestPause = 100;
constexpr std::int16_t kBlocksPerSpeedUp = 10;

// The run's state, which lives across blocks; FlashBlock gets copies.
double ColumnDraw;
double RowDraw;
double ColorDraw;
double BlockColumn;
double BlockRow;
double BlockColor;
std::int16_t PauseMs;
std::int16_t NextSpeedUp;
std::int16_t BlockCount;

// The counters are 16-bit and wrap, as the equality test below expects.
std::int16_t Wrapped(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void RunDisplay() {
  ConsoleStart();
  SeedRandomFromClock();
  BlockCount = 0;
  NextSpeedUp = kBlocksPerSpeedUp;
  PauseMs = kFirstPause;
  ShowTitleScreen();
  ShowStopPrompt();
  do {
    BlockCount = Wrapped(BlockCount + 1);
    if (BlockCount == NextSpeedUp) {
      PauseMs = Wrapped(PauseMs - kSpeedUpStep);
      if (PauseMs < kShortestPause) PauseMs = kShortestPause;
      NextSpeedUp = Wrapped(NextSpeedUp + kBlocksPerSpeedUp);
    }
    ColumnDraw = RandomFraction();
    RowDraw = RandomFraction();
    ColorDraw = RandomFraction();
    BlockColumn = BlockColumnOf(ColumnDraw);
    BlockRow = BlockRowOf(RowDraw);
    BlockColor = BlockColorOf(ColorDraw);
    FlashBlock(BlockColumn, BlockRow, BlockColor, PauseMs);
    // Only after the erase: a key never cuts a block short. The key stays unread.
  } while (!ConsoleKeyWaiting());
  ShowGoodbye();
  ConsoleExit(0);
}
