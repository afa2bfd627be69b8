#include "bench/peer/ncurses_console.h"

#include <curses.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "bench/driver.h"
#include "console/console.h"
#include "console/cp437.h"

namespace {

peer::Refresh gRefresh = peer::Refresh::EachStatement;
bool gDefaultBackground = false;
attr_t gAttr = A_NORMAL;

// The PC numbers its colours blue-first, curses red-first; 8 and up are the bright ones.
constexpr std::array<short, 8> kCursesColor = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair n + 1 is PC colour n on black.
int PairOf(int color) { return color + 1; }

void RefreshFor(peer::Refresh when) {
  if (gRefresh == when) refresh();
}

}  // namespace

void peer::UseRefresh(Refresh refresh) { gRefresh = refresh; }
void peer::UseDefaultBackground(bool use) { gDefaultBackground = use; }

void DriverExit(int status) {
  endwin();
  std::exit(status);
}

void ConsoleExit(int status) { DriverExit(status); }

std::uint64_t ConsoleTimeOfDay() { return static_cast<std::uint64_t>(std::time(nullptr)); }

void ConsoleStart() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  start_color();
  // Black, as our console paints it; or the terminal's own background, which
  // spares ncurses its colour resets but shows black only where that is black.
  if (gDefaultBackground) use_default_colors();
  const short background = gDefaultBackground ? -1 : COLOR_BLACK;
  for (int color = 0; color < 16; ++color) {
    const short curses = static_cast<short>(kCursesColor[color & 7] + (color >= 8 ? 8 : 0));
    init_pair(static_cast<short>(PairOf(color)), curses, background);
  }
  // Light gray, as a PC text screen starts.
  gAttr = COLOR_PAIR(PairOf(7));
  attrset(gAttr);
}

void ConsoleSetColor(std::uint8_t color) {
  gAttr = COLOR_PAIR(PairOf(color & 0x0F)) | (color >= 16 ? A_BLINK : A_NORMAL);
  attrset(gAttr);
}

void ConsoleClear() { clear(); }

void ConsoleMoveTo(std::uint8_t column, std::uint8_t row) {
  if (column >= 1 && column <= 80 && row >= 1 && row <= 25) move(row - 1, column - 1);
}

void ConsolePutGlyph(std::uint8_t code) {
  int row = 0, column = 0;
  getyx(stdscr, row, column);
  switch (code) {
    case 7: beep(); return;
    case 8:
      if (column > 0) move(row, column - 1);
      return;
    case 10:
      if (row < 24) move(row + 1, column);
      return;
    case 13: move(row, 0); return;
    default: {
      const std::string_view glyph = console::GlyphUtf8(code);
      addnstr(glyph.data(), static_cast<int>(glyph.size()));
    }
  }
}

void ConsolePutText(std::string_view text) {
  for (char c : text) ConsolePutGlyph(static_cast<std::uint8_t>(c));
}

void ConsoleNewLine() {
  ConsolePutGlyph(13);
  ConsolePutGlyph(10);
}

void ConsoleEndWrite() { RefreshFor(peer::Refresh::EachStatement); }

void ConsolePause(std::uint16_t ms) {
  RefreshFor(peer::Refresh::EachDraw);
  if (ms > 0) napms(ms);
}

bool ConsoleKeyWaiting() {
  RefreshFor(peer::Refresh::EachDraw);
  nodelay(stdscr, TRUE);
  const int key = getch();
  nodelay(stdscr, FALSE);
  if (key == ERR) return false;
  ungetch(key);
  return true;
}

std::uint8_t ConsoleTakeKey() {
  // getch refreshes what is not yet on the screen.
  const int key = getch();
  return key == ERR ? 0 : static_cast<std::uint8_t>(key);
}
