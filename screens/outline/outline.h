// Outlines of rectangles of cells, drawn in whatever colour the caller set.
// No state, no colour, no clearing: one write statement per glyph.
#pragma once

#include <cstdint>

// The outline of columns left..right and rows top..bottom, all in glyph (its low eight bits).
void DrawShadeFrame(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom, std::int16_t glyph);

// The same outline in line-drawing glyphs: style 1 single lines, 2 double
// lines; any other style draws single lines.
void DrawLineBox(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom, std::int16_t style);
