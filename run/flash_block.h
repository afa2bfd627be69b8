// One block of the run: drawn, left on the screen for a pause, erased.
#pragma once

#include <cstdint>

// The integer nearest to x, halves away from zero.
std::int16_t RoundToInt(double x);

// A solid 5 x 3 block with its top-left corner at (column, row) in color,
// shown for pauseMs milliseconds, then erased. Returns once it is erased.
void FlashBlock(double column, double row, double color, std::int16_t pauseMs);
