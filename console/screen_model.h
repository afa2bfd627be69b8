// The 80 x 25 screen as the program sees it: cells, cursor, current attribute,
// and the PC text screen's rules for writing, wrapping and scrolling. Pure
// rules and a plain value: whoever shows it compares it with what it showed.
#pragma once

#include <stdint.h>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// An attribute byte as on the PC: foreground in bits 0-3, background in 4-6, blink in 7.
using Attribute = uint8_t;
constexpr int Foreground(Attribute a) { return a & 0x0F; }
constexpr int Background(Attribute a) { return (a >> 4) & 0x07; }
constexpr bool Blinking(Attribute a) { return (a & 0x80) != 0; }
constexpr Attribute MakeAttribute(int fg, int bg, bool blink) {
  return static_cast<Attribute>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

// Light gray on black, blink off: how a PC text screen starts.
inline constexpr Attribute kStartAttribute = MakeAttribute(7, 0, false);

// The codes that show as an empty cell: 0, 32 and 255.
constexpr bool IsBlankGlyph(uint8_t code) { return code == 0 || code == 32 || code == 255; }

// A cell as the PC's text screen holds it: the code, then its attribute.
struct Cell {
  uint8_t code = 32;
  Attribute attr = kStartAttribute;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  ScreenModel() { Reset(kStartAttribute); }

  // Blank cells in attr, cursor at (1, 1).
  void Reset(Attribute attr);

  void SetColor(uint8_t color);
  void Clear();
  void MoveTo(uint8_t column, uint8_t row);
  // Code 7 (the bell) changes nothing here: ringing it is the caller's.
  void Put(uint8_t code);
  // From the cursor to the end of the screen, every blank cell takes attr,
  // and attr becomes current; the glyphs that show keep theirs.
  void HandBack(Attribute attr);

  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
  const Cell* Cells(int row) const { return cells_[row - 1]; }  // the row's 80 cells
  int Column() const { return column_; }
  int Row() const { return row_; }
  Attribute CurrentAttribute() const { return attr_; }
  bool AnyBlinking() const;  // a glyph that shows is blinking

 private:
  void Fill(Cell* row, Cell cell);
  void LineFeed();
  void Scroll();

  Cell cells_[kRows][kColumns];
  int column_ = 1;
  int row_ = 1;
  Attribute attr_ = kStartAttribute;
};

}  // namespace console
