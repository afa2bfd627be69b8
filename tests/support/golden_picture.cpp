/*
 * Turns a picture's three text files into one checked Picture and keeps it for later calls. Load
 * looks in its cache and calls Read on a miss; Read takes each file through ReadGrid, splits the
 * glyph lines into cells and then checks the grids against one another cell by cell. A failed
 * check throws before the picture is cached.
 */
#include "tests/support/golden_picture.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace golden {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::vector<std::string> ReadGrid(const std::string& directory, const std::string& file) {
  std::ifstream in(directory + "/" + file);
  if (!in) throw std::runtime_error("cannot read golden/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() != kRows) throw std::runtime_error("golden/" + file + ": not 25 lines");
  return lines;
}

}  // namespace

int Picture::Foreground(int column, int row) const {
  const char c = color[row - 1][column - 1];
  return c == '.' ? -1 : std::stoi(std::string(1, c), nullptr, 16);
}

// Coordinates count from 1 and nothing is checked here, so the caller must stay within the grids
// and pass a hex digit as fg.
void Picture::Put(int column, int row, const std::string& g, char fg, bool blinking) {
  glyph[row - 1][column - 1] = g;
  color[row - 1][column - 1] = fg;
  blink[row - 1][column - 1] = blinking ? '*' : '.';
}

std::vector<std::string> SplitGlyphs(const std::string& line) {
  std::vector<std::string> glyphs;
  for (char c : line) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so they join the glyph before them: the
    // bytes E2 96 88 of █ become one cell.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !glyphs.empty()) {
      glyphs.back() += c;
    } else {
      glyphs.emplace_back(1, c);
    }
  }
  return glyphs;
}

Picture Read(const std::string& directory, const std::string& name) {
  Picture picture;
  picture.color = ReadGrid(directory, name + ".colors");
  picture.blink = ReadGrid(directory, name + ".blink");
  for (const std::string& line : ReadGrid(directory, name + ".txt")) {
    picture.glyph.push_back(SplitGlyphs(line));
    // Only short lines are padded; one with more than 80 glyphs keeps its length and is refused
    // below.
    if (picture.glyph.back().size() < kColumns) picture.glyph.back().resize(kColumns, " ");
  }
  for (int r = 0; r < kRows; ++r) {
    const std::string where = "golden/" + name + " row " + std::to_string(r + 1);
    if (picture.glyph[r].size() != kColumns || picture.color[r].size() != kColumns ||
        picture.blink[r].size() != kColumns) {
      throw std::runtime_error(where + ": not 80 cells in each grid");
    }
    for (int c = 0; c < kColumns; ++c) {
      const char color = picture.color[r][c];
      if ((picture.glyph[r][c] == " ") != (color == '.')) {
        throw std::runtime_error(where + ": a colour for an empty cell, or none for a glyph");
      }
      const bool hex =
          (color >= '0' && color <= '9') || (color >= 'a' && color <= 'f') || (color >= 'A' && color <= 'F');
      if (color != '.' && !hex) throw std::runtime_error(where + ": a colour that is not one hex digit");
      if (picture.blink[r][c] != '*' && picture.blink[r][c] != '.') {
        throw std::runtime_error(where + ": a blink that is neither '*' nor '.'");
      }
    }
  }
  return picture;
}

const Picture& Load(const std::string& name) {
  // Map entries do not move when others are added, so references handed out earlier stay valid.
  static std::map<std::string, Picture> loaded;
  auto found = loaded.find(name);
  if (found == loaded.end()) found = loaded.emplace(name, Read(QUORVANTELIS_GOLDEN_DIR, name)).first;
  return found->second;
}

}  // namespace golden
