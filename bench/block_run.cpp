#include "bench/block_run.h"

#include "console/console.h"
#include "run/block_place.h"
#include "run/flash_block.h"
#include "run/random.h"

void SeedBlocks(std::uint64_t seed) {
  FixRandomSeed(seed);
  SeedRandomFromClock();
}

int FlashBlocks(int count, std::int16_t pauseMs) {
  for (int n = 1; n <= count; ++n) {
    // The run's own place and colour, drawn as it draws them: column, row, colour, in that order.
    const double column = BlockColumnOf(RandomFraction());
    const double row = BlockRowOf(RandomFraction());
    const double color = BlockColorOf(RandomFraction());
    FlashBlock(column, row, color, pauseMs);
    if (ConsoleKeyWaiting()) return n;
  }
  return count;
}
