// Code page 437: the glyph of every code as UTF-8, and the way back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/screen_model.h"  // IsBlankGlyph

namespace console {

// The UTF-8 bytes of the glyph of code (1 to 3 bytes). Codes 0, 32 and 255 are a blank.
std::string_view GlyphUtf8(std::uint8_t code);

// The Unicode character of the glyph of code, for screens that take characters.
// Codes 0, 32 and 255 are a blank.
char32_t GlyphCharacter(std::uint8_t code);

// The code whose glyph is the Unicode character c, or -1 when code page 437 has none.
// ASCII maps to itself.
int CodeOfCharacter(char32_t c);

// What a key gives for a character that code page 437 has no code for, or
// for bytes that are no character.
inline constexpr std::uint8_t kNoCode = '?';

// What a key that types the character c gives: its code, or kNoCode.
inline std::uint8_t KeyCodeOfCharacter(char32_t c) {
  const int code = CodeOfCharacter(c);
  return code < 0 ? kNoCode : static_cast<std::uint8_t>(code);
}

// The first character of some UTF-8, read strictly (no overlong forms,
// surrogates or characters past U+10FFFF).
struct Utf8Character {
  enum class Status { Character, Malformed, Incomplete } status;
  char32_t character = 0;
  std::size_t length = 0;  // of a Character: its bytes
};
Utf8Character FirstCharacter(std::span<const std::uint8_t> bytes);

}  // namespace console
