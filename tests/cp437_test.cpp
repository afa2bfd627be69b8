/*
 * Checks both directions of the code page 437 mapping: GlyphUtf8 from a code to UTF-8 text, and
 * CodeOfCharacter from a character back to a code. Tables pin chosen pairs, while loops over whole
 * ranges check blanks, encoding, uniqueness and the way back. OnlyCharacter links the two, turning
 * a glyph's bytes into the character that the reverse lookup takes. The directions are not full
 * inverses: the pictures of the control codes are not mapped back.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace console {
namespace {

// A strict UTF-8 reader of the test's own, so the table is checked by other
// code than the code that built it. The character when s is exactly one
// well-formed UTF-8 character, nothing otherwise.
std::optional<char32_t> OnlyCharacter(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(s[0]);
  // The lead byte's high bits give the length. A continuation byte (10xxxxxx) or a lead of 0xF8
  // and above matches no pattern and gives 0.
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x06 ? 2
                             : (lead >> 4) == 0x0E ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  // Comparing the whole size refuses both a cut-off character and a second one behind the first.
  if (length == 0 || s.size() != length) return std::nullopt;
  // The mask keeps the lead's payload bits, and each later byte adds six more. For ░, E2 96 91: E2
  // & 0x0F = 2, then 0x96, then 0x2591.
  char32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  // The smallest character that needs each length, indexed by length. It refuses overlong forms:
  // C0 80 decodes to 0, below the 0x80 that two bytes require.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Surrogates and values above U+10FFFF fit the bit pattern but are not characters in UTF-8.
  if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return c;
}

TEST(Cp437, GlyphsOfWellKnownCodes) {
  struct Case {
    // An int, since a std::uint8_t would be printed as a character in the failure message.
    int code;
    std::string_view utf8;
  };
  // Low codes stand for their pictures here, not their control effect: 13 is ♪, not a line end.
  constexpr Case kCases[] = {
      {1, "\u263A"},    // ☺
      {2, "\u263B"},    // ☻
      {3, "\u2665"},    // ♥
      {7, "\u2022"},    // •
      {8, "\u25D8"},    // ◘
      {10, "\u25D9"},   // ◙
      {13, "\u266A"},   // ♪
      {15, "\u263C"},   // ☼
      {16, "\u25BA"},   // ►
      {24, "\u2191"},   // ↑
      {27, "\u2190"},   // ←
      {31, "\u25BC"},   // ▼
      {127, "\u2302"},  // ⌂
      {128, "\u00C7"},  // Ç
      {130, "\u00E9"},  // é
      {155, "\u00A2"},  // ¢
      {158, "\u20A7"},  // ₧
      {159, "\u0192"},  // ƒ
      {176, "\u2591"},  // ░
      {177, "\u2592"},  // ▒
      {178, "\u2593"},  // ▓
      {179, "\u2502"},  // │
      {186, "\u2551"},  // ║
      {187, "\u2557"},  // ╗
      {188, "\u255D"},  // ╝
      {191, "\u2510"},  // ┐
      {192, "\u2514"},  // └
      {196, "\u2500"},  // ─
      {197, "\u253C"},  // ┼
      {200, "\u255A"},  // ╚
      {201, "\u2554"},  // ╔
      {205, "\u2550"},  // ═
      {206, "\u256C"},  // ╬
      {217, "\u2518"},  // ┘
      {218, "\u250C"},  // ┌
      {219, "\u2588"},  // █
      {220, "\u2584"},  // ▄
      {221, "\u258C"},  // ▌
      {222, "\u2590"},  // ▐
      {223, "\u2580"},  // ▀
      {224, "\u03B1"},  // α
      {225, "\u00DF"},  // ß, not β
      {226, "\u0393"},  // Γ
      {227, "\u03C0"},  // π
      {230, "\u00B5"},  // µ
      {236, "\u221E"},  // ∞
      {240, "\u2261"},  // ≡
      {249, "\u2219"},  // ∙
      {250, "\u00B7"},  // ·
      {251, "\u221A"},  // √
      {253, "\u00B2"},  // ²
      {254, "\u25A0"},  // ■
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GlyphUtf8(static_cast<std::uint8_t>(c.code)), c.utf8) << "code " << c.code;
  }
}

TEST(Cp437, ExactlyTheBlankCodesShowAPlainSpace) {
  // The counter must be wider than a byte: a std::uint8_t would wrap from 255 to 0 and the loop
  // would not end.
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    // Comparing the two truths checks both ways: a blank code must show a space, and a code that
    // shows a space must count as blank.
    EXPECT_EQ(GlyphUtf8(byte) == " ", IsBlankGlyph(byte)) << "code " << code;
  }
  // The loop would also pass if both functions agreed on a wrong set, so the three blanks are
  // named outright.
  EXPECT_EQ(GlyphUtf8(0), " ");
  EXPECT_EQ(GlyphUtf8(32), " ");
  EXPECT_EQ(GlyphUtf8(255), " ");
}

TEST(Cp437, PrintableAsciiIsItself) {
  // Starts after the blank at 32 and stops before 127, which is drawn as ⌂.
  for (int code = 33; code <= 126; ++code) {
    EXPECT_EQ(GlyphUtf8(static_cast<std::uint8_t>(code)), std::string(1, static_cast<char>(code)));
  }
}

TEST(Cp437, EveryGlyphIsOneWellFormedCharacterOfAtMostThreeBytes) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = GlyphUtf8(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(OnlyCharacter(glyph).has_value()) << "code " << code;
    // OnlyCharacter accepts four bytes too, so the limit needs its own check.
    EXPECT_LE(glyph.size(), 3u) << "code " << code;
  }
}

TEST(Cp437, NoTwoCodesShareAGlyph) {
  std::map<std::string, int> first_code_of;
  for (int code = 1; code <= 254; ++code) {
    if (code == 32) continue;  // the blank, which 0 and 255 share on purpose
    const std::string glyph(GlyphUtf8(static_cast<std::uint8_t>(code)));
    // emplace leaves an existing entry alone, so on a clash it->second is the earlier code and the
    // message can name both.
    const auto [it, inserted] = first_code_of.emplace(glyph, code);
    EXPECT_TRUE(inserted) << "codes " << it->second << " and " << code << " both show " << glyph;
  }
}

TEST(Cp437, CodeOfCharacterUndoesGlyphOfTheUpperHalf) {
  // Stops at 254 because 255 shows a plain space, and a space goes back to 32. Below 128 the way
  // back fails for 127 and the control pictures.
  for (int code = 128; code <= 254; ++code) {
    const auto character = OnlyCharacter(GlyphUtf8(static_cast<std::uint8_t>(code)));
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(character.has_value()) << "code " << code;
    EXPECT_EQ(CodeOfCharacter(*character), code) << "code " << code;
  }
}

TEST(Cp437, AsciiIsItsOwnCode) {
  // Control characters are included: character 13 gives code 13, although code 13 is drawn as ♪
  // and ♪ itself gives -1.
  for (char32_t c = 0; c < 128; ++c) {
    EXPECT_EQ(CodeOfCharacter(c), static_cast<int>(c));
  }
}

TEST(Cp437, CodeOfOtherCharacters) {
  struct Case {
    char32_t character;
    int code;
  };
  // Besides characters that the code page lacks, the table holds a surrogate and a value past the
  // end of Unicode: the lookup must answer -1 for these as well.
  constexpr Case kCases[] = {
      {0x00A0, 255},  // the no-break space is 255, though drawn as a plain blank
      {0x0080, -1},   // C1 control
      {0x00A4, -1},   // ¤ has no code
      {0x20AC, -1},   // €
      {0x03B2, -1},   // β: only ß is 225
      // The graphic glyphs of the controls are not taken back, so that a typed
      // ← or ♪ does not become Esc or Enter.
      {0x263A, -1},  // ☺
      {0x2190, -1},  // ←
      {0x266A, -1},  // ♪
      {0x2302, -1},  // ⌂
      {0xFFFD, -1},
      {0x1F600, -1},
      {0xD800, -1},
      {0x110000, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CodeOfCharacter(c.character), c.code) << "U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace console
