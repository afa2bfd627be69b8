// The sixteen colours as a person sees them: what the console sends for
// each PC colour, drawn by the emulator in its own palette, next to the PC's
// palette. Neither the renderer's colour table nor the tests' own is used,
// so a mistake made in both still shows.
#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <array>

#include "console/console.h"
#include "tests/support/sim_terminal.h"

namespace {

using Rgb = std::array<int, 3>;

// The PC's text palette, by colour number.
constexpr std::array<Rgb, 16> kPcRgb = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},  // black, blue, green, cyan
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},  // red, magenta, brown, light gray
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},  // dark gray, light blue, light green, light cyan
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},  // light red, light magenta, yellow, white
}};

// The hue as channels: a dim colour by the channels it has at all (so brown
// is red with some green, the terminal's dim yellow), a bright one by the
// channels at its top (dark gray and white have all three).
std::array<bool, 3> Hue(const Rgb& rgb, bool bright) {
  const int top = std::max({rgb[0], rgb[1], rgb[2]});
  std::array<bool, 3> hue{};
  for (int i = 0; i < 3; ++i) hue[i] = bright ? rgb[i] == top : rgb[i] > 0;
  return hue;
}

struct Seen {
  Rgb rgb;
  bool bright;  // one of the terminal's bright colours
};

// The foreground the emulator shows at the top-left cell after bytes.
Seen Foreground(const std::string& bytes) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
  Seen seen{{-1, -1, -1}, false};
  if (VTERM_COLOR_IS_INDEXED(&cell.fg)) {
    seen.bright = cell.fg.indexed.idx >= 8 && cell.fg.indexed.idx < 16;
    VTermColor rgb{};
    vterm_state_get_palette_color(vterm_obtain_state(vt), cell.fg.indexed.idx, &rgb);
    seen.rgb = {rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue};
  } else if (VTERM_COLOR_IS_RGB(&cell.fg)) {
    seen.rgb = {cell.fg.rgb.red, cell.fg.rgb.green, cell.fg.rgb.blue};
  }
  vterm_free(vt);
  return seen;
}

TEST(Colours, EachPcColourShowsInItsOwnHueAndBrightness) {
  for (int pc = 0; pc < 16; ++pc) {
    SCOPED_TRACE(pc);
    sim::SimTerminal terminal;
    sim::RunOn(terminal, [pc] {
      ConsoleStart();
      ConsoleSetColor(static_cast<std::uint8_t>(pc));
      ConsolePutGlyph(219);
      ConsoleEndWrite();
    });
    const bool bright = pc >= 8;
    const Seen seen = Foreground(terminal.Output());
    EXPECT_EQ(seen.bright, bright);
    EXPECT_EQ(Hue(seen.rgb, bright), Hue(kPcRgb[pc], bright));
  }
}

}  // namespace
