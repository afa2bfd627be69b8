// The golden pictures of tests/golden against a PC's text screen as its
// memory holds it (the DOS build's screen, the Linux console's VGA): each
// cell's glyph (UTF-8), foreground ('.' for an empty cell) and blink, compared
// cell by cell with the screen's words, the code then the attribute.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/golden_picture.h"

namespace pc {

using Golden = golden::Picture;

// The picture NAME of tests/golden, read strictly (see golden_picture.h).
inline const Golden& LoadGolden(const std::string& name) { return golden::Load(name); }

// The cells of the 80 x 25 words that differ from the picture on the given
// background (the count and the first ten); empty when none does. Cells that
// skip(column, row) names are not looked at.
std::string Differences(std::span<const std::uint16_t> words, const Golden& golden, int background = 0,
                        const std::function<bool(int, int)>& skip = {});
std::string Differences(std::span<const std::uint16_t> words, const std::string& name, int background = 0);

}  // namespace pc
