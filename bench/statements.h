// How many write statements the screens and a block are, from how they are
// drawn: what one write call per statement comes to. And the fewest bytes the
// title's statements take in their order, each with the cheapest move, with
// no state of the terminal's kept between them (docs/performance.md).
#pragma once

namespace bench {

// Every glyph of the three shade frames (80 + 80 + 2 x 24, 78 + 78 + 2 x 22,
// 76 + 76 + 2 x 20) and of the line box (1 + 27 + 1, twice, and 2 x 3 sides),
// the pillars' 8 full blocks and 36 shafts, and the 11 texts.
inline constexpr int kTitleStatements = 208 + 200 + 192 + 64 + 44 + 11;

inline constexpr int kTitleBytesGoal = 3771;

// Three rows drawn, three erased.
inline constexpr int kBlockStatements = 6;

}  // namespace bench
