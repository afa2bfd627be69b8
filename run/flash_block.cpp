#include "run/flash_block.h"

#include <cmath>

#include "console/console.h"

namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kEmpty = 0;
constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Each row is one write statement, so its five cells show together.
void FillRows(std::int16_t column, std::int16_t row, std::uint8_t glyph) {
  for (int down = 0; down < kHeight; ++down) {
    // The row counter is 16-bit and wraps with the row: three rows, always.
    const auto r = static_cast<std::int16_t>(row + down);
    ConsoleMoveTo(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(r));
    for (int i = 0; i < kWidth; ++i) ConsolePutGlyph(glyph);
    ConsoleEndWrite();
  }
}

}  // namespace

std::int16_t RoundToInt(double x) { return static_cast<std::int16_t>(std::lround(x)); }

void FlashBlock(double column, double row, double color, std::int16_t pauseMs) {
  const std::int16_t blockColumn = RoundToInt(column);
  const std::int16_t blockRow = RoundToInt(row);
  const std::int16_t blockColor = RoundToInt(color);
  // One colour for draw and erase: the erase leaves empty cells in it.
  ConsoleSetColor(static_cast<std::uint8_t>(blockColor));
  FillRows(blockColumn, blockRow, kFullBlock);
  ConsolePause(static_cast<std::uint16_t>(pauseMs));
  FillRows(blockColumn, blockRow, kEmpty);
}
