// Code page 437 kept as one table of Unicode characters; the UTF-8 of each
// glyph and the way back are both worked out from it at compile time.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace console {
namespace {

// The character of each code. 0 has none, so it is given a space; 255 is the
// no-break space. Both are drawn as a plain blank (see IsBlankGlyph).
// clang-format off
constexpr std::array<char32_t, 256> kCharacters = {
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 0:   ☺ ☻ ♥ ♦ ♣ ♠ •
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 8: ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 16: ► ◄ ↕ ‼ ¶ § ▬ ↨
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 24: ↑ ↓ → ← ∟ ↔ ▲ ▼
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',  // 32
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  // 40
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',  // 48
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',  // 56
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',  // 64
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',  // 72
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  // 80
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',  // 88
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',  // 96
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',  // 104
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',  // 112
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',  // 120: x y z { | } ~ ⌂
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 128: Ç ü é â ä à å ç
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 136: ê ë è ï î ì Ä Å
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 144: É æ Æ ô ö ò û ù
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 152: ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // 160: á í ó ú ñ Ñ ª º
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // 168: ¿ ⌐ ¬ ½ ¼ ¡ « »
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // 176: ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // 184: ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // 192: └ ┴ ┬ ├ ─ ┼ ╞ ╟
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // 200: ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // 208: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // 216: ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // 224: α ß Γ π Σ σ µ τ
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // 232: Φ Θ Ω δ ∞ φ ε ∩
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // 240: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // 248: ° ∙ · √ ⁿ ² ■
};
// clang-format on

struct Utf8 {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
};

constexpr Utf8 EncodeUtf8(char32_t c) {
  Utf8 out;
  auto put = [&out](unsigned value) { out.bytes[out.size++] = static_cast<char>(value); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

constexpr std::array<Utf8, 256> kGlyphs = [] {
  std::array<Utf8, 256> glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const bool blank = IsBlankGlyph(static_cast<std::uint8_t>(code));
    glyphs[code] = EncodeUtf8(blank ? U' ' : kCharacters[code]);
  }
  return glyphs;
}();

struct CharacterCode {
  char32_t character;
  std::uint8_t code;
};

// The upper half sorted by character, for the way back. The graphic glyphs of
// 1..31 and 127 are left out on purpose: the key reader uses this, and a typed
// or pasted ← or ♪ must not arrive as Esc or Enter.
constexpr std::array<CharacterCode, 128> kUpperHalfByCharacter = [] {
  std::array<CharacterCode, 128> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i] = {kCharacters[128 + i], static_cast<std::uint8_t>(128 + i)};
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const CharacterCode& a, const CharacterCode& b) { return a.character < b.character; });
  return pairs;
}();

static_assert(std::adjacent_find(kUpperHalfByCharacter.begin(), kUpperHalfByCharacter.end(),
                                 [](const CharacterCode& a, const CharacterCode& b) {
                                   return a.character == b.character;
                                 }) == kUpperHalfByCharacter.end(),
              "two codes of the upper half have the same character");
static_assert(kUpperHalfByCharacter.front().character >= 0x80, "a code of the upper half has an ASCII character");

}  // namespace

std::string_view GlyphUtf8(std::uint8_t code) {
  const Utf8& glyph = kGlyphs[code];
  return {glyph.bytes.data(), glyph.size};
}

char32_t GlyphCharacter(std::uint8_t code) { return IsBlankGlyph(code) ? U' ' : kCharacters[code]; }

int CodeOfCharacter(char32_t c) {
  // ASCII, 127 included, is itself: the key reader deals with DEL on its own.
  if (c < 0x80) return static_cast<int>(c);
  const auto found =
      std::lower_bound(kUpperHalfByCharacter.begin(), kUpperHalfByCharacter.end(), c,
                       [](const CharacterCode& pair, char32_t wanted) { return pair.character < wanted; });
  if (found == kUpperHalfByCharacter.end() || found->character != c) return -1;
  return found->code;
}

}  // namespace console
