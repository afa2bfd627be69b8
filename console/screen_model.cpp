#include "console/screen_model.h"

namespace console {

void ScreenModel::Fill(Cell* row, Cell cell) {
  for (int c = 0; c < kColumns; ++c) row[c] = cell;
}

void ScreenModel::Reset(Attribute attr) {
  for (auto& row : cells_) Fill(row, Cell{32, attr});
  column_ = 1;
  row_ = 1;
  attr_ = attr;
}

void ScreenModel::SetColor(uint8_t color) {
  // Only foreground and blink change; 16 and up fold to their low four bits, blinking.
  attr_ = MakeAttribute(color & 0x0F, Background(attr_), color >= 16);
}

void ScreenModel::Clear() {
  for (auto& row : cells_) Fill(row, Cell{32, attr_});
  column_ = 1;
  row_ = 1;
}

void ScreenModel::MoveTo(uint8_t column, uint8_t row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

void ScreenModel::Put(uint8_t code) {
  switch (code) {
    case 7: return;  // the bell has no place on the screen
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10: LineFeed(); return;
    case 13: column_ = 1; return;
    default: break;
  }
  cells_[row_ - 1][column_ - 1] = Cell{code, attr_};
  // The wrap is never held back: after column 80 the cursor is on the next row at once.
  if (++column_ > kColumns) {
    column_ = 1;
    LineFeed();
  }
}

void ScreenModel::HandBack(Attribute attr) {
  for (int r = row_; r <= kRows; ++r)
    for (int c = r == row_ ? column_ : 1; c <= kColumns; ++c)
      if (IsBlankGlyph(cells_[r - 1][c - 1].code)) cells_[r - 1][c - 1].attr = attr;
  attr_ = attr;
}

bool ScreenModel::AnyBlinking() const {
  for (const auto& row : cells_)
    for (const Cell& cell : row)
      if (Blinking(cell.attr) && !IsBlankGlyph(cell.code)) return true;
  return false;
}

void ScreenModel::LineFeed() {
  if (row_ < kRows) {
    ++row_;
  } else {
    Scroll();
  }
}

void ScreenModel::Scroll() {
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) cells_[r - 1][c] = cells_[r][c];
  Fill(cells_[kRows - 1], Cell{32, attr_});
}

}  // namespace console
