// The run's blocks, drawn as RunDisplay draws them but with a pause of our
// choosing: the same three draws per block in the same order, so a fixed seed
// gives the same blocks the program would show.
#pragma once

#include <cstdint>

// Seeds the run's generator with seed instead of the clock.
void SeedBlocks(std::uint64_t seed);

// Flashes up to count blocks, each shown for pauseMs, and asks for a waiting
// key after each erase, as the run does; stops early when one waits. Returns
// how many were flashed.
int FlashBlocks(int count, std::int16_t pauseMs);

// The seed every bench uses, so that all of them see the same 10,000 blocks.
inline constexpr std::uint64_t kBenchSeed = 20240601;
