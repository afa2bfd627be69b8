// The renderer: keeps what the terminal shows of the 80 x 25 screen and turns
// the model's changes into the fewest bytes that show them. It writes nothing
// itself; the console sends what it makes in one write.
#pragma once

#include <string>

#include "console/screen_model.h"

namespace console {

struct TerminalTraits {
  // Carriage return reaches the terminal as it is (no OCRNL, no ONOCR), so it
  // can serve as a cheap move to column 1.
  bool carriageReturn = true;
  // Line feed reaches it as it is (no ONLCR), so it is the cheapest move
  // one row down.
  bool lineFeed = true;
};

class Renderer {
 public:
  explicit Renderer(TerminalTraits traits = {}) : traits_(traits) {}

  // The terminal shows what model holds (the start draws nothing), but where
  // its cursor is and which colours are set is unknown.
  void Reset(const ScreenModel& model);

  // Something of model is not yet on the terminal: cells, a clear, a bell, the cursor.
  bool Behind(const ScreenModel& model) const;

  // Appends to out what brings the terminal from what it shows to what model
  // holds, cursor last, and takes that as shown; forgets the model's changes.
  void Render(ScreenModel& model, std::string& out);

  // The terminal's screen is no longer known (it was resized or redrawn by
  // someone else): the next Render clears it and paints every cell.
  void Invalidate(ScreenModel& model);

  // The terminal's size: cells beyond it are not drawn, and the cursor stays
  // inside it (0: not known, taken as 80 x 25).
  void SetSize(int columns, int rows);

 private:
  void MoveCursor(int column, int row, const ScreenModel& model, std::string& out);
  void ClearScreen(const ScreenModel& model, std::string& out);  // front_ already blank
  void SetPen(const Cell& cell, std::string& out);
  bool Fits(const Cell& cell) const;  // shows right with the pen as it is

  TerminalTraits traits_;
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
  int shownColumns_ = kColumns;  // of the 80 x 25, what fits on the terminal
  int shownRows_ = kRows;
  int placedColumn_ = 1;  // where the model's cursor was at the last Render
  int placedRow_ = 1;
};

}  // namespace console
