/*
 * Feeds console output to libvterm and reads back what each cell shows: a UTF-8 glyph, PC colour
 * numbers and blink. At turns libvterm's zero-based positions and terminal colours into the
 * 1-based positions and PC colours used by the tests, and Differences compares these cell by cell
 * with a ScreenModel. Bells and replies arrive through callbacks that hold pointers into the
 * VtScreen, so the object must stay at one address while vt_ lives.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

#include "console/cp437.h"

namespace sim {
namespace {

// The PC's sixteen text colours in the PC's own order, each with the
// terminal colour that shows it. The terminal's colours, as its SGR codes
// 30..37 and 90..97 number them: 0 black, 1 red, 2 green, 3 yellow (dim, it
// is the PC's brown), 4 blue, 5 magenta, 6 cyan, 7 white (dim: light gray),
// and 8..15 their bright forms (8 is dark gray).
struct PcColour {
  const char* name;
  int terminal;
};
constexpr PcColour kPcPalette[16] = {
    {"black", 0},     {"blue", 4},           {"green", 2},        {"cyan", 6},
    {"red", 1},       {"magenta", 5},        {"brown", 3},        {"light gray", 7},
    {"dark gray", 8}, {"light blue", 12},    {"light green", 10}, {"light cyan", 14},
    {"light red", 9}, {"light magenta", 13}, {"yellow", 11},      {"white", 15},
};

// Inverts the palette: the PC number is the position in the table, so terminal colour 1 (red)
// gives 4. An index past 15 gives -2, which is neither a PC number nor the -1 of a default colour.
int PcOfTerminal(int index) {
  for (int pc = 0; pc < 16; ++pc)
    if (kPcPalette[pc].terminal == index) return pc;
  return -2;
}

int PcColor(const VTermColor& color, bool foreground) {
  // The default flag is tested first because libvterm's default colours also carry an RGB or
  // indexed value. A direct RGB colour has no PC number and ends as -2.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&color)) return -2;
  return PcOfTerminal(color.indexed.idx);
}

// Encodes one code point in one to four bytes, six bits in each continuation byte: U+2591 takes
// the third branch and gives E2 96 91.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int OnBell(void* user) {
  ++*static_cast<int*>(user);
  return 1;
}

// libvterm keeps a pointer to this table, not a copy, so it has to outlive every VtScreen.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.bell = OnBell;
  return callbacks;
}();

std::string Describe(const Look& look) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "'%s' fg %d bg %d%s", look.glyph.c_str(), look.fg, look.bg,
                look.blink ? " blink" : "");
  return buffer;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &bells_);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t length, void* self) {
        const auto& reply = static_cast<VtScreen*>(self)->reply_;
        if (reply) reply({bytes, length});
      },
      this);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VtScreen::Resize(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

Look VtScreen::At(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  Look look;
  // A cell can hold several code points, a base character and its combining marks; a zero ends the
  // list early.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(look.glyph, cell.chars[i]);
  // An erased cell has no characters at all, and here it becomes equal to a written space.
  if (look.glyph.empty()) look.glyph = " ";
  look.fg = PcColor(cell.fg, true);
  look.bg = PcColor(cell.bg, false);
  look.blink = cell.attrs.blink != 0;
  return look;
}

int VtScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string VtScreen::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += At(c, row).glyph;
  return text;
}

std::vector<std::string> Differences(const VtScreen& screen, const console::ScreenModel& model) {
  std::vector<std::string> found;
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      const console::Cell& cell = model.At(c, r);
      const Look seen = screen.At(c, r);
      Look want{std::string(console::GlyphUtf8(cell.code)), console::Foreground(cell.attr),
                console::Background(cell.attr), console::Blinking(cell.attr)};
      // On an empty cell only the background shows.
      if (console::IsBlankGlyph(cell.code)) {
        // Copying the seen values into the wanted look makes these two fields drop out of the
        // comparison below.
        want.fg = seen.fg;
        want.blink = seen.blink;
      }
      if (seen != want) {
        char where[32];
        std::snprintf(where, sizeof where, "(%d, %d): ", c, r);
        found.push_back(where + Describe(seen) + ", want " + Describe(want));
      }
    }
  }
  if (screen.CursorColumn() != model.Column() || screen.CursorRow() != model.Row()) {
    char line[96];
    std::snprintf(line, sizeof line, "cursor at (%d, %d), want (%d, %d)", screen.CursorColumn(), screen.CursorRow(),
                  model.Column(), model.Row());
    found.push_back(line);
  }
  return found;
}

}  // namespace sim
