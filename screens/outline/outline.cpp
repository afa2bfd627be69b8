#include "screens/outline/outline.h"

#include "console/console.h"

namespace {

struct LineGlyphs {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr LineGlyphs kSingle = {218, 191, 192, 217, 196, 179};
constexpr LineGlyphs kDouble = {201, 187, 200, 188, 205, 186};

// Positions reach the console as their low eight bits.
void MoveTo(int column, int row) { ConsoleMoveTo(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)); }

void Glyph(std::uint8_t code) {
  ConsolePutGlyph(code);
  ConsoleEndWrite();
}

// count glyphs straight on from the cursor, relying on the console's advance.
void Run(int count, std::uint8_t code) {
  for (int i = 0; i < count; ++i) Glyph(code);
}

}  // namespace

void DrawShadeFrame(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom, std::int16_t glyph) {
  const auto code = static_cast<std::uint8_t>(glyph);
  // Loops count as the 16-bit parameters do, from the lower bound up, so an
  // empty range draws nothing.
  MoveTo(left, top);
  Run(right - left + 1, code);
  MoveTo(left, bottom);
  Run(right - left + 1, code);
  for (int r = top; r <= bottom; ++r) {
    MoveTo(left, r);
    Glyph(code);
    MoveTo(right, r);
    Glyph(code);
  }
}

void DrawLineBox(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom, std::int16_t style) {
  const LineGlyphs& g = style == 2 ? kDouble : kSingle;
  MoveTo(left, top);
  Glyph(g.topLeft);
  Run(right - left, g.horizontal);
  MoveTo(right, top);
  Glyph(g.topRight);
  MoveTo(left, bottom);
  Glyph(g.bottomLeft);
  Run(right - left, g.horizontal);
  MoveTo(right, bottom);
  Glyph(g.bottomRight);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    MoveTo(left, r);
    Glyph(g.vertical);
    MoveTo(right, r);
    Glyph(g.vertical);
  }
}
