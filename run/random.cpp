#include "run/random.h"

#include "console/console.h"

#include <cmath>
#include <random>

namespace {

std::mt19937_64 Generator;
std::optional<std::uint64_t> FixedSeed;

// Spreads the clock's low-entropy nanoseconds over all 64 bits.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

void SeedRandomFromClock() { Generator.seed(Mix(FixedSeed.value_or(ConsoleTimeOfDay()))); }

double RandomFraction() {
  // 53 random bits scaled by 2^-53: every double of the form k / 2^53, never 1.
  // (generate_canonical can round up to 1 for some generator outputs.)
  return static_cast<double>(Generator() >> 11) * 0x1.0p-53;
}

double IntPart(double x) { return std::trunc(x); }

void FixRandomSeed(std::optional<std::uint64_t> seed) { FixedSeed = seed; }
