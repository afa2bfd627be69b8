// Code page 437: the glyph of every code as UTF-8, and the way back.
#pragma once

#include <cstdint>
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

}  // namespace console
