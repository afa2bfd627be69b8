// Code page 437: the glyph of every code as UTF-8, and the way back.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The UTF-8 bytes of the glyph of code (1 to 3 bytes). Codes 0, 32 and 255 are a blank.
std::string_view GlyphUtf8(std::uint8_t code);

// True for the codes that show as an empty cell: 0, 32 and 255.
constexpr bool IsBlankGlyph(std::uint8_t code) { return code == 0 || code == 32 || code == 255; }

// The code whose glyph is the Unicode character c, or -1 when code page 437 has none.
// ASCII maps to itself.
int CodeOfCharacter(char32_t c);

}  // namespace console
