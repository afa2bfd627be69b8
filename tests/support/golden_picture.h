// The golden pictures in tests/golden, read strictly: a screen as three
// grids of 25 lines of 80 cells. NAME.txt holds the glyphs as they look
// (UTF-8, blanks at the end of a line left out), NAME.colors the foreground
// in hex ('.' for an empty cell, where only the background shows), NAME.blink
// '*' for a blinking cell. The background is black everywhere. A grid of
// another size, or a colour given for an empty cell or left out for a glyph,
// is refused (std::runtime_error), so that a damaged picture fails its tests
// rather than passing them.
#pragma once

#include <string>
#include <vector>

namespace golden {

struct Picture {
  std::vector<std::vector<std::string>> glyph;  // [row - 1][column - 1], UTF-8
  std::vector<std::string> color;               // [row - 1][column - 1]: hex, or '.'
  std::vector<std::string> blink;               // [row - 1][column - 1]: '*' or '.'

  bool Empty(int column, int row) const { return color[row - 1][column - 1] == '.'; }
  // The foreground 0 to 15; -1 for an empty cell.
  int Foreground(int column, int row) const;
  bool Blinks(int column, int row) const { return blink[row - 1][column - 1] == '*'; }
  void Put(int column, int row, const std::string& g, char fg, bool blinking);
};

// tests/golden/NAME, read once.
const Picture& Load(const std::string& name);

// The same from a directory of one's own, read each time.
Picture Read(const std::string& directory, const std::string& name);

// A line of UTF-8 as its glyphs, one string each.
std::vector<std::string> SplitGlyphs(const std::string& line);

}  // namespace golden
