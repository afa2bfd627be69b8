/*
 * Splits each 16-bit screen word into glyph, colours and blink and compares them with the
 * picture's cell, building a text that stays empty when nothing differs.
 */
#include "tests/support/pc_golden.h"

#include "console/cp437.h"

namespace pc {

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
      // Bits 4 to 6 of the attribute are the background and bit 7 is blink: 0x9E is a blinking 14
      // on background 1. An empty cell is held to its glyph and background only.
      bool same = glyph == g.glyph[r - 1][c - 1] && ((attr >> 4) & 7) == background;
      if (!g.Empty(c, r)) same = same && (attr & 0x0F) == g.Foreground(c, r) && ((attr & 0x80) != 0) == g.Blinks(c, r);
      // Counting goes on past ten, so the total is right though only ten are listed.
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
