#include "console/vt/renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

namespace console {
namespace {

// The PC numbers its colours blue-first, the terminal red-first.
constexpr std::array<char, 8> kTerminalColor = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The erases, and what they cost.
constexpr std::string_view kEraseScreen = "\x1b[2J";        // the cursor stays
constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[J";  // the cursor goes home

// Going right, rewriting the cells in between instead of a move pays only over
// a few cells: ESC [ n C costs at most four bytes for n below 10.
constexpr int kMostCellsRewritten = 4;

// A move sequence short enough to live on the stack.
struct Seq {
  std::array<char, 24> bytes{};
  int size = 0;
  void Add(char c) { bytes[size++] = c; }
  void Add(std::string_view s) {
    for (char c : s) Add(c);
  }
  void Number(int n) {
    char digits[10];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (k > 0) Add(digits[--k]);
  }
  // ESC [ n final, with n left out where it is 1, the default.
  void Csi(int n, char final) {
    Add("\x1b[");
    if (n != 1) Number(n);
    Add(final);
  }
  void Append(const Seq& other) {
    for (int i = 0; i < other.size; ++i) Add(other.bytes[i]);
  }
  std::string_view View() const { return {bytes.data(), static_cast<size_t>(size)}; }
};

const Seq& Shorter(const Seq& a, const Seq& b) { return b.size < a.size ? b : a; }

// One more SGR parameter, after a ';' unless it is the first.
void AddParameter(Seq& s, std::string_view parameter) {
  if (s.bytes[s.size - 1] != '[') s.Add(';');
  s.Add(parameter);
}

// A PC colour as an SGR parameter: 30-37 or 90-97 for the foreground (the
// bright ones), 40-47 for the background (which the PC keeps to 0..7).
void AddColor(Seq& s, int pcColor, bool foreground) {
  const char parameter[] = {!foreground ? '4' : pcColor >= 8 ? '9' : '3', kTerminalColor[pcColor & 7]};
  AddParameter(s, {parameter, 2});
}

bool Bright(Attribute attr) { return Foreground(attr) >= 8; }

Seq Absolute(int column, int row) {
  Seq s;
  s.Add("\x1b[");
  if (row != 1) s.Number(row);
  if (column != 1) {
    s.Add(';');
    s.Number(column);
  }
  s.Add('H');
  return s;
}

Seq Vertical(int from, int to, bool lineFeed) {
  Seq rel;
  if (to == from) return rel;
  if (to < from) rel.Csi(from - to, 'A');
  if (to > from) rel.Csi(to - from, 'B');
  Seq abs;
  abs.Csi(to, 'd');
  Seq best = Shorter(rel, abs);
  // Line feeds, a byte a row. They would scroll only from the terminal's
  // last row, and the row they go to is on the screen.
  if (lineFeed && to > from && to - from < best.size) {
    best = Seq{};
    for (int r = from; r < to; ++r) best.Add('\n');
  }
  return best;
}

Seq Horizontal(int from, int to, bool carriageReturn) {
  Seq best;
  if (to == from) return best;
  if (to > from) {
    best.Csi(to - from, 'C');
  } else {
    best.Csi(from - to, 'D');
    if (from - to < best.size) {
      Seq back;
      for (int i = from; i > to; --i) back.Add('\b');
      best = back;
    }
  }
  Seq abs;
  abs.Csi(to, 'G');
  best = Shorter(best, abs);
  if (carriageReturn) {
    Seq cr;
    cr.Add('\r');
    if (to > 1) cr.Csi(to - 1, 'C');
    best = Shorter(best, cr);
  }
  return best;
}

// Two cells look the same: the same glyph and background, and for a glyph
// that is not blank the same foreground and blink (on a blank they do not show).
bool LooksSame(const Cell& a, const Cell& b) {
  const bool blankA = IsBlankGlyph(a.code);
  if (blankA != IsBlankGlyph(b.code)) return false;
  if (Background(a.attr) != Background(b.attr)) return false;
  if (blankA) return true;
  return a.code == b.code && Foreground(a.attr) == Foreground(b.attr) && Blinking(a.attr) == Blinking(b.attr);
}

// To column on a row whose column is not known: absolute, or from column 1.
Seq FromUnknownColumn(int column, bool carriageReturn) {
  Seq abs;
  abs.Csi(column, 'G');
  if (!carriageReturn) return abs;
  Seq cr;
  cr.Add('\r');
  if (column > 1) cr.Csi(column - 1, 'C');
  return Shorter(abs, cr);
}

// The shortest way to (column, row) from the cursor, of which nothing, the
// row, or both row and column (fromColumn, fromRow) are known.
Seq Move(bool rowKnown, bool columnKnown, int fromColumn, int fromRow, int column, int row, TerminalTraits traits) {
  Seq best = Absolute(column, row);
  if (!rowKnown) return best;
  Seq rel = Vertical(fromRow, row, traits.lineFeed);
  rel.Append(columnKnown ? Horizontal(fromColumn, column, traits.carriageReturn)
                         : FromUnknownColumn(column, traits.carriageReturn));
  best = Shorter(best, rel);
  // One row down: next line (ESC E, a carriage return and a line feed in
  // two bytes), then along from column 1. Never from the terminal's last
  // row, where it would scroll: the row below is on the screen.
  if (row == fromRow + 1) {
    Seq next;
    next.Add(
        "\x1b"
        "E");
    next.Append(Horizontal(1, column, false));
    best = Shorter(best, next);
  }
  return best;
}

// From column on, the first column up to last where shown and want differ
// to the byte (last + 1 if none): equal stretches, most of a row, are
// skipped four cells at a time.
int NextDifference(const Cell* shown, const Cell* want, int column, int last) {
  constexpr int kStep = 4;
  while (column + kStep - 1 <= last && std::memcmp(shown + column - 1, want + column - 1, kStep * sizeof(Cell)) == 0) {
    column += kStep;
  }
  while (column <= last && shown[column - 1] == want[column - 1]) ++column;
  return column;
}

}  // namespace

void Renderer::Reset(const ScreenModel& model) {
  placedColumn_ = model.Column();
  placedRow_ = model.Row();
  clearAttribute_ = model.CurrentAttribute();
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) front_[r - 1][c - 1] = model.At(c, r);
  rowKnown_ = columnKnown_ = false;
  penKnown_ = false;
  mustClear_ = false;
}

void Renderer::Invalidate() {
  mustClear_ = true;
  rowKnown_ = columnKnown_ = false;
  penKnown_ = false;
}

void Renderer::SetSize(int columns, int rows) {
  shownColumns_ = columns > 0 && columns < kColumns ? columns : kColumns;
  shownRows_ = rows > 0 && rows < kRows ? rows : kRows;
  terminalColumns_ = columns > 0 ? columns : kColumns;
  terminalRows_ = rows > 0 ? rows : kRows;
}

bool Renderer::Fits(Attribute want, bool blank) const {
  if (!penKnown_ || Background(want) != Background(pen_)) return false;
  return blank || (Foreground(want) == Foreground(pen_) && Blinking(want) == Blinking(pen_));
}

void Renderer::SetPen(Attribute want, bool blank, std::string& out) {
  if (Fits(want, blank)) return;
  Seq s;
  s.Add("\x1b[");
  if (!penKnown_) {
    // Whatever the terminal had on, bold and underline included, goes; after
    // the reset it shows its own default colours, which are not the PC's, so
    // both colours are set.
    s.Add('0');
    AddColor(s, Foreground(want), true);
    AddColor(s, Background(want), false);
    if (Blinking(want)) AddParameter(s, "5");
    pen_ = want;
  } else {
    if (!blank && Blinking(want) != Blinking(pen_)) AddParameter(s, Blinking(want) ? "5" : "25");
    // The pen is bold there exactly while its foreground is bright.
    if (!blank && traits_.brightIsBold && Bright(pen_) && !Bright(want)) AddParameter(s, "22");
    if (!blank && Foreground(want) != Foreground(pen_)) AddColor(s, Foreground(want), true);
    if (Background(want) != Background(pen_)) AddColor(s, Background(want), false);
    pen_ = blank ? MakeAttribute(Foreground(pen_), Background(want), Blinking(pen_)) : want;
  }
  s.Add('m');
  out.append(s.View());
  penKnown_ = true;
}

void Renderer::MoveCursor(int column, int row, const Cell* wanted, std::string& out) {
  const bool known = rowKnown_ && columnKnown_;
  if (known && column == column_ && row == row_) return;
  const Seq best = Move(rowKnown_, columnKnown_, column_, row_, column, row, traits_);
  if (known) {
    // Going right along the row, rewriting the cells in between can be
    // cheaper than a move, when they show right with the pen as it is.
    if (wanted != nullptr && row == row_ && column > column_ && column - column_ <= kMostCellsRewritten) {
      int cost = 0;
      bool fits = true;
      for (int c = column_; c < column && fits; ++c) {
        const Cell& cell = wanted[c - 1];
        fits = LooksSame(front_[row - 1][c - 1], cell) && Fits(cell.attr, IsBlankGlyph(cell.code));
        cost += static_cast<int>(GlyphUtf8(cell.code).size());
      }
      if (fits && cost < best.size) {
        for (int c = column_; c < column; ++c) out.append(GlyphUtf8(wanted[c - 1].code));
        column_ = column;
        return;
      }
    }
  }
  out.append(best.View());
  rowKnown_ = columnKnown_ = true;
  column_ = column;
  row_ = row;
}

void Renderer::ClearScreen(const ScreenModel& model, std::string& out) {
  // Where the cursor goes next: the first cell that does not show as a
  // cleared one, or else the cursor's own place.
  int column = std::min(model.Column(), shownColumns_), row = std::min(model.Row(), shownRows_);
  bool found = false;
  for (int r = 1; r <= shownRows_ && !found; ++r) {
    for (int c = 1; c <= shownColumns_ && !found; ++c) {
      found = !LooksSame(front_[r - 1][c - 1], model.At(c, r));
      if (found) {
        column = c;
        row = r;
      }
    }
  }
  // ESC [ 2 J leaves the cursor where it is; ESC [ H ESC [ J takes it home
  // and clears from there, which is the whole screen too.
  const Seq stay = Move(rowKnown_, columnKnown_, column_, row_, column, row, traits_);
  const Seq home = Move(true, true, 1, 1, column, row, traits_);
  if (kHomeAndErase.size() + home.size < kEraseScreen.size() + stay.size) {
    out.append(kHomeAndErase);
    rowKnown_ = columnKnown_ = true;
    column_ = 1;
    row_ = 1;
  } else {
    out.append(kEraseScreen);
  }
  if (!traits_.backColorErase) PaintBlanks(out);
}

void Renderer::PaintBlanks(std::string& out) {
  // The erase above left the terminal's own background: every cell gets a
  // blank in the pen, row by row from column 1 (an absolute move each, right
  // whether a full row left the cursor in its last column or wrapped it).
  const int columns = terminalColumns_, rows = terminalRows_;
  for (int r = 1; r <= rows; ++r) {
    out.append(Absolute(1, r).View());
    out.append(static_cast<std::size_t>(r < rows ? columns : columns - 1), ' ');
  }
  // The last cell is never written, which would scroll some terminals: the
  // blank before it is pushed into it by an inserted one, then painted anew.
  if (columns > 1) out.append("\b\x1b[@ ");
  rowKnown_ = columnKnown_ = true;
  column_ = columns;
  row_ = rows;
}

void Renderer::HandBack(const ScreenModel& model, std::string& out) {
  // The program's clears left these blanks in some colour of its own, and a
  // terminal draws its cursor, and the shell's blanks, in the colours of
  // their cells: they are erased anew in the start's.
  const int column = std::min(model.Column(), shownColumns_), row = std::min(model.Row(), shownRows_);
  const Attribute attr = model.CurrentAttribute();
  SetPen(attr, false, out);
  const auto blank = [&](int c, int r) { return IsBlankGlyph(model.At(c, r).code); };
  const auto restBlank = [&](int fromRow) {
    for (int r = fromRow; r <= shownRows_; ++r)
      for (int c = 1; c <= shownColumns_; ++c)
        if (!blank(c, r)) return false;
    return true;
  };
  bool below = false;  // erased to the end of the screen
  for (int r = row; r <= shownRows_ && !below; ++r) {
    for (int c = r == row ? column : 1; c <= shownColumns_; ++c) {
      if (!blank(c, r)) continue;
      int end = c;
      while (end < shownColumns_ && blank(end + 1, r)) ++end;
      MoveCursor(c, r, nullptr, out);
      if (!traits_.backColorErase) {
        // An erase would leave the terminal's own background: blanks are
        // written instead, all but the screen's last cell (which would scroll).
        const int last = r == shownRows_ && end == shownColumns_ ? end - 1 : end;
        out.append(static_cast<std::size_t>(last - c + 1), ' ');
        for (int k = c; k <= last; ++k) front_[r - 1][k - 1] = Cell{32, attr};
        if (last == shownColumns_) {
          columnKnown_ = false;
        } else {
          column_ = last + 1;
        }
        c = end;
        continue;
      }
      Seq erase;
      if (end < shownColumns_) {
        erase.Csi(end - c + 1, 'X');
      } else {
        below = restBlank(r + 1);
        erase.Add(below ? "\x1b[J" : "\x1b[K");
      }
      out.append(erase.View());
      for (int k = c; k <= end; ++k) front_[r - 1][k - 1] = Cell{32, attr};
      c = end;
    }
  }
  for (int r = row + 1; below && r <= shownRows_; ++r) front_[r - 1].fill(Cell{32, attr});
  MoveCursor(column, row, nullptr, out);
}

const Cell* Renderer::Wanted(const ScreenModel& model, int row, bool blinkHidden) {
  if (!traits_.emulateBlink) return model.Cells(row);
  for (int c = 0; c < kColumns; ++c) wanted_[c] = EmulatedBlink(model.Cells(row)[c], blinkHidden);
  return wanted_.data();
}

void Renderer::Render(const ScreenModel& model, const ScreenEvents& events, std::string& out) {
  const std::size_t start = out.size();
  if (events.repaint) Invalidate();
  if (events.cleared || mustClear_) {
    // The whole terminal is cleared, not only the 80 x 25 corner, in the background of the clear.
    // A repaint clears in the attribute of the program's last clear.
    if (events.cleared) clearAttribute_ = events.clearAttribute;
    const Attribute clear = clearAttribute_;
    // The erased cells take the pen's foreground too, and xterm and Konsole
    // draw the cursor in its cell's foreground: as on the PC, the clear's
    // whole colour is set, so the cursor looks the same there.
    SetPen(traits_.emulateBlink ? MakeAttribute(Foreground(clear), Background(clear), false) : clear, false, out);
    // Blanks in the clear's own attribute (only their background shows), so
    // that the cells nobody draws on compare equal at once below.
    for (auto& row : front_) row.fill(Cell{32, clear});
    ClearScreen(model, out);
    mustClear_ = false;
  }
  for (int r = 1; r <= shownRows_; ++r) {
    const Cell* wanted = Wanted(model, r, events.blinkHidden);
    for (int c = 1; (c = NextDifference(front_[r - 1].data(), wanted, c, shownColumns_)) <= shownColumns_; ++c) {
      const Cell& cell = wanted[c - 1];
      Cell& shown = front_[r - 1][c - 1];
      if (LooksSame(shown, cell)) continue;
      MoveCursor(c, r, wanted, out);
      // A blank shows only its background: its foreground and blink are left as the pen has them.
      SetPen(cell.attr, IsBlankGlyph(cell.code), out);
      out.append(GlyphUtf8(cell.code));
      shown = cell;
      // After the terminal's last column the cursor waits there for a wrap
      // that the next glyph would make (or, with wrapping off, just stays);
      // on a wider terminal it is in the next column, if the terminal's size
      // is told right. Its row is known, its column is not: a move that
      // starts with a carriage return or an absolute column is right in
      // every case.
      if (c == shownColumns_) {
        columnKnown_ = false;
      } else {
        column_ = c + 1;
      }
    }
  }
  out.append(static_cast<std::size_t>(events.bells), '\a');  // each code 7 rings it
  // Nothing new, the start in particular: nothing is sent, the cursor is not moved.
  if (out.size() != start || model.Column() != placedColumn_ || model.Row() != placedRow_) {
    // On a terminal too small for the screen the cursor waits at its edge.
    MoveCursor(std::min(model.Column(), shownColumns_), std::min(model.Row(), shownRows_), nullptr, out);
    placedColumn_ = model.Column();
    placedRow_ = model.Row();
  }
  if (events.handBack) HandBack(model, out);
}

}  // namespace console
