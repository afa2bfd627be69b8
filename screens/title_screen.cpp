/*
 * Paints an 80 by 25 picture through the console functions, then blocks until a key is taken.
 * Write, DrawPillars and the outline functions draw in the current colour, so ShowTitleScreen sets
 * a colour before each group. RunDisplay starts the console before it calls this.
 */
#include "screens/title_screen.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "screens/outline/outline.h"

namespace {

// Text and the cell of its first character, columns and rows counted from 1. The view owns
// nothing, so the text must outlive the write, as literals do.
struct Placed {
  std::string_view text;
  std::uint8_t column;
  std::uint8_t row;
};

constexpr std::uint8_t kYellow = 14, kRed = 4, kLightBlue = 9, kLightRed = 12, kWhite = 15, kGreen = 2,
                       kLightMagenta = 13;
// Light green (10) with the blink bit: the console folds it.
constexpr std::uint8_t kBlinkingLightGreen = 26;

constexpr std::uint8_t kLightShade = 176, kMediumShade = 177, kDarkShade = 178, kFullBlock = 219;

constexpr Placed kPresents = {"KESTRAVON SOFTWARE PROUDLY PRESENTS", 23, 5};
constexpr Placed kTitle = {"Q U O R V A N T E L I S", 29, 9};
// Rows 13 to 19. The longest line has 51 characters and ends in column 66, two short of the right
// pillar at 68; a longer line would soon overwrite it.
constexpr std::array<std::string_view, 7> kDescription = {
    "A game that pits your wits against that of the",
    "computer. Try to touch the colored blocks on your",
    "monitor before they move to another location on",
    "the screen. \"This game is excellantly crafted...\"",
    "says Kestravon Review. Hours of fun can be had by",
    "all simple minded with this great feat in Kestravon",
    "programming brilliance.",
};
constexpr std::uint8_t kDescriptionColumn = 16;
constexpr std::uint8_t kDescriptionRow = 13;
// Row 25 lies below the outer frame, which ends at row 24. Write sends no line end, so the screen
// does not scroll.
constexpr Placed kRights = {"Copyright (C) Kestravon Software 1991", 22, 25};
constexpr Placed kStartPrompt = {"press any key to start...", 28, 21};

// The pillars: a shaft of three shades, with full blocks beside it at the ends.
constexpr std::int16_t kPillarTop = 4, kPillarBottom = 21;
// These flank the three-column shafts at 10 to 12 and 69 to 71, so each pillar is five cells wide
// at its top and bottom rows.
constexpr std::array<std::uint8_t, 4> kPillarEndColumns = {9, 13, 68, 72};
constexpr std::array<std::uint8_t, 2> kShaftColumns = {10, 69};
constexpr std::array<std::uint8_t, 3> kShaft = {kMediumShade, kDarkShade, kLightShade};

void Write(const Placed& placed) {
  ConsoleMoveTo(placed.column, placed.row);
  ConsolePutText(placed.text);
  ConsoleEndWrite();
}

void DrawPillars() {
  for (std::int16_t r = kPillarTop; r <= kPillarBottom; ++r) {
    const auto row = static_cast<std::uint8_t>(r);
    if (r == kPillarTop || r == kPillarBottom) {
      for (std::uint8_t column : kPillarEndColumns) {
        ConsoleMoveTo(column, row);
        ConsolePutGlyph(kFullBlock);
        ConsoleEndWrite();
      }
    }
    for (std::uint8_t column : kShaftColumns) {
      ConsoleMoveTo(column, row);
      for (std::uint8_t glyph : kShaft) ConsolePutGlyph(glyph);
      ConsoleEndWrite();
    }
  }
}

}  // namespace

void ShowTitleScreen() {
  ConsoleSetColor(kYellow);
  ConsoleClear();
  // Each frame lies one cell inside the one before. Columns 4 to 77 and rows 4 to 21 stay free,
  // which are just the pillars' rows.
  DrawShadeFrame(1, 80, 1, 24, kMediumShade);
  DrawShadeFrame(2, 79, 2, 23, kDarkShade);
  DrawShadeFrame(3, 78, 3, 22, kLightShade);
  ConsoleSetColor(kRed);
  DrawPillars();
  ConsoleSetColor(kLightBlue);
  Write(kPresents);
  ConsoleSetColor(kLightRed);
  DrawLineBox(27, 54, 7, 11, 2);
  ConsoleSetColor(kBlinkingLightGreen);
  Write(kTitle);
  ConsoleSetColor(kWhite);
  for (std::size_t i = 0; i < kDescription.size(); ++i) {
    // The sum is a std::size_t, and braces refuse to narrow it without the cast.
    Write({kDescription[i], kDescriptionColumn, static_cast<std::uint8_t>(kDescriptionRow + i)});
  }
  ConsoleSetColor(kGreen);
  Write(kRights);
  ConsoleSetColor(kLightMagenta);
  // Written last, so the cursor waits right behind the prompt: 28 + 25 characters = column 53, row
  // 21.
  Write(kStartPrompt);
  // The key's value is dropped. A key without a character code leaves its second part waiting,
  // which ends RunDisplay's loop after one block.
  ConsoleTakeKey();
}
