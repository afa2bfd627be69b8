#include "tests/support/pc_golden.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/cp437.h"

namespace pc {
namespace {

std::vector<std::string> Grid(const std::string& file) {
  std::ifstream in(std::string(QUORVANTELIS_GOLDEN_DIR) + "/" + file);
  if (!in) ADD_FAILURE() << "cannot read golden/" << file;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.resize(25);
  return lines;
}

}  // namespace

Golden LoadGolden(const std::string& name) {
  Golden g{{}, Grid(name + ".colors"), Grid(name + ".blink")};
  for (const std::string& line : Grid(name + ".txt")) {
    std::vector<std::string> cells;
    for (char c : line) {
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !cells.empty()) {
        cells.back() += c;
      } else {
        cells.emplace_back(1, c);
      }
    }
    cells.resize(80, " ");
    g.glyph.push_back(cells);
  }
  return g;
}

std::string Differences(std::span<const std::uint16_t> words, const Golden& g, int background,
                        const std::function<bool(int, int)>& skip) {
  if (words.size() < 2000) return "no screen: " + std::to_string(words.size()) + " cells";
  std::string found;
  int count = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (skip && skip(c, r)) continue;
      const std::uint16_t word = words[(r - 1) * 80 + c - 1];
      const auto attr = static_cast<std::uint8_t>(word >> 8);
      const std::string glyph(console::GlyphUtf8(static_cast<std::uint8_t>(word)));
      const char color = g.color[r - 1].size() >= 80 ? g.color[r - 1][c - 1] : '.';
      bool same = glyph == g.glyph[r - 1][c - 1] && ((attr >> 4) & 7) == background;
      if (color != '.') {
        same = same && (attr & 0x0F) == std::stoi(std::string(1, color), nullptr, 16) &&
               ((attr & 0x80) != 0) == (g.blink[r - 1][c - 1] == '*');
      }
      if (!same && ++count <= 10) {
        found += " (" + std::to_string(c) + "," + std::to_string(r) + "):'" + glyph + "'/" + std::to_string(attr);
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " cells differ:" + found;
}

std::string Differences(std::span<const std::uint16_t> words, const std::string& name, int background) {
  return Differences(words, LoadGolden(name), background);
}

}  // namespace pc
