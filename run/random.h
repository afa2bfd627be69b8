// The run's random numbers: a generator seeded from the time of day.
#pragma once

#include <cstdint>
#include <optional>

// Sets the generator from the time of day, so that runs started at different times differ.
void SeedRandomFromClock();

// The next fraction f, 0 <= f < 1 (never 1), spread evenly.
double RandomFraction();

// The integer part of x, truncated toward zero.
double IntPart(double x);

// For tests and benchmarks: a fixed seed that SeedRandomFromClock takes in
// place of the clock (nullopt: the clock again).
void FixRandomSeed(std::optional<std::uint64_t> seed);
