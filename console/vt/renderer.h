// The renderer: keeps what the terminal shows of the 80 x 25 screen (its
// front buffer) and turns the difference from the model into the fewest bytes
// that show it. It only reads the model and writes nothing itself: the
// terminal sends what it makes in one write.
//
// What it sends, all of it ECMA-48 / VT100 as every terminal in use takes it:
//   ESC [ r ; c H        cursor to row r, column c (either left out when 1)
//   ESC [ n A / B        n rows up / down
//   ESC [ n C / D        n columns right / left
//   ESC [ n d / G        to row n / to column n, the other kept
//   CR, LF, BS           column 1, one row down, one column left (when the tty leaves them be)
//   ESC E                column 1 of the next row
//   ESC [ 2 J            erase the screen (ESC [ H ESC [ J where that is shorter)
//   ESC [ J, K, n X      at the end: erase below, to the row's end, n cells
//   spaces, ESC [ @      without back colour erase: the erased screen painted
//                        with blanks, its last cell by inserting one before it
//   ESC [ 0 ; 3x ; 4x m  colours from a reset; then 3x / 9x foreground, 4x background, 5 / 25 blink,
//                        22 where 9x is bold (the Linux console)
//   BEL                  the bell, once for every code 7
//   glyphs               code page 437 as UTF-8
#pragma once

#include <array>
#include <string>

#include "console/platform.h"
#include "console/screen_model.h"

namespace console {

struct TerminalTraits {
  // Carriage return reaches the terminal as it is (no OCRNL, no ONOCR), so it
  // can serve as a cheap move to column 1.
  bool carriageReturn = true;
  // Line feed reaches it as it is (no ONLCR), so it is the cheapest move
  // one row down.
  bool lineFeed = true;
  // The terminal cannot blink (or should not be asked to): the renderer draws
  // no SGR 5, and a blinking glyph shows only outside its hidden phase.
  bool emulateBlink = false;
  // An erase fills the cells with the current background (terminfo's bce).
  // Where it does not (GNU screen), a clear paints every cell with a blank.
  bool backColorErase = true;
  // SGR 90-97 are bold and 30-37 to the terminal, and the bold stays through
  // a later 30-37 (the Linux console): a dark foreground after a bright one
  // ends the bold first (SGR 22), or it shows bright.
  bool brightIsBold = false;
};

class Renderer {
 public:
  explicit Renderer(TerminalTraits traits = {}) : traits_(traits) {}

  // The terminal shows what model holds (the start draws nothing), but where
  // its cursor is and which colours are set is unknown.
  void Reset(const ScreenModel& model);

  // Appends to out what brings the terminal from what it shows to what model
  // holds, with what events add, cursor last, and takes that as shown.
  void Render(const ScreenModel& model, const ScreenEvents& events, std::string& out);

  // The terminal's screen is no longer known (it was resized or redrawn by
  // someone else): the next Render clears it and paints every cell.
  void Invalidate();

  // The terminal's size: cells beyond it are not drawn, and the cursor stays
  // inside it (0: not known, taken as 80 x 25).
  void SetSize(int columns, int rows);

 private:
  // wanted: the row's cells as they must show, which may be rewritten in passing (nullptr: none)
  void MoveCursor(int column, int row, const Cell* wanted, std::string& out);
  void ClearScreen(const ScreenModel& model, std::string& out);  // front_ already blank
  void PaintBlanks(std::string& out);                            // the whole terminal, in the pen
  void HandBack(const ScreenModel& model, std::string& out);     // the blanks from the cursor on, erased anew
  // blank: only the background matters (a blank shows nothing else).
  void SetPen(Attribute want, bool blank, std::string& out);
  bool Fits(Attribute want, bool blank) const;                              // shows right with the pen as it is
  const Cell* Wanted(const ScreenModel& model, int row, bool blinkHidden);  // the row as it must show

  TerminalTraits traits_;
  std::array<Cell, kColumns> wanted_{};  // a row with blink emulated
  std::array<std::array<Cell, kColumns>, kRows> front_{};
  // What is known of the terminal's cursor: nothing, its row only (after a
  // glyph in the terminal's last column), or both.
  bool rowKnown_ = false;
  bool columnKnown_ = false;
  int column_ = 1;
  int row_ = 1;
  bool penKnown_ = false;
  Attribute pen_ = kStartAttribute;
  bool mustClear_ = false;
  Attribute clearAttribute_ = kStartAttribute;  // of the last clear
  int shownColumns_ = kColumns;                 // of the 80 x 25, what fits on the terminal
  int shownRows_ = kRows;
  int terminalColumns_ = kColumns;  // the terminal's whole size, as told
  int terminalRows_ = kRows;
  int placedColumn_ = 1;  // where the model's cursor was at the last Render
  int placedRow_ = 1;
};

}  // namespace console
