#include "console/screen_model.h"

namespace console {

void ScreenModel::Reset(Attribute attr) {
  for (auto& row : cells_) row.fill(Cell{32, attr});
  column_ = 1;
  row_ = 1;
  attr_ = attr;
  ForgetChanges();
}

void ScreenModel::SetColor(std::uint8_t color) {
  // Only foreground and blink change; 16 and up fold to their low four bits, blinking.
  attr_ = MakeAttribute(color & 0x0F, Background(attr_), color >= 16);
}

void ScreenModel::Clear() {
  for (auto& row : cells_) row.fill(Cell{32, attr_});
  column_ = 1;
  row_ = 1;
  cleared_ = true;
  clearAttr_ = attr_;
  changedRows_ = kAllRows;
}

void ScreenModel::MoveTo(std::uint8_t column, std::uint8_t row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

void ScreenModel::Put(std::uint8_t code) {
  switch (code) {
    case 7:
      // The bell has a count, not a place: the renderer rings it once per write.
      if (bells_ < 1000) ++bells_;
      return;
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10: LineFeed(); return;
    case 13: column_ = 1; return;
    default: break;
  }
  cells_[row_ - 1][column_ - 1] = Cell{code, attr_};
  Changed(row_);
  // The wrap is never held back: after column 80 the cursor is on the next row at once.
  if (++column_ > kColumns) {
    column_ = 1;
    LineFeed();
  }
}

void ScreenModel::LineFeed() {
  if (row_ < kRows) {
    ++row_;
  } else {
    Scroll();
  }
}

void ScreenModel::Scroll() {
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(Cell{32, attr_});
  changedRows_ = kAllRows;
}

}  // namespace console
