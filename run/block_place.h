// Where a block of the run goes and in which colour, from the three fractions
// drawn for it: the run's formula, which the benchmarks use too.
#pragma once

#include "run/random.h"

// How many columns, rows and colours a block can take; the offset makes each start at 1.
inline constexpr double kColumnFactor = 75.0;
inline constexpr double kRowFactor = 22.0;
inline constexpr double kColorFactor = 15.0;
inline constexpr double kBlockOffset = 1.0;

// Each draw is a fraction 0 <= f < 1; each result a whole number.
inline double BlockColumnOf(double columnDraw) { return IntPart(columnDraw * kColumnFactor) + kBlockOffset; }  // 1..75
inline double BlockRowOf(double rowDraw) { return IntPart(rowDraw * kRowFactor) + kBlockOffset; }              // 1..22
// 1..15: never black, never blinking.
inline double BlockColorOf(double colorDraw) { return IntPart(colorDraw * kColorFactor) + kBlockOffset; }
