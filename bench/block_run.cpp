#include "bench/block_run.h"

#include "console/console.h"
#include "run/flash_block.h"
#include "run/random.h"

void SeedBlocks(std::uint64_t seed) {
  FixRandomSeed(seed);
  SeedRandomFromClock();
}

int FlashBlocks(int count, std::int16_t pauseMs) {
  for (int n = 1; n <= count; ++n) {
    // The run's own place and colour: column, row, colour, in that order.
    const double column = IntPart(RandomFraction() * 75.0) + 1.0;
    const double row = IntPart(RandomFraction() * 22.0) + 1.0;
    const double color = IntPart(RandomFraction() * 15.0) + 1.0;
    FlashBlock(column, row, color, pauseMs);
    if (ConsoleKeyWaiting()) return n;
  }
  return count;
}
