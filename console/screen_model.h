// The 80 x 25 screen as the program sees it: cells, cursor, current attribute,
// and the PC text screen's rules for writing, wrapping and scrolling.
// Pure logic: it keeps track of what changed, and the renderer shows it.
#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// An attribute byte as on the PC: foreground in bits 0-3, background in 4-6, blink in 7.
using Attribute = std::uint8_t;
constexpr int Foreground(Attribute a) { return a & 0x0F; }
constexpr int Background(Attribute a) { return (a >> 4) & 0x07; }
constexpr bool Blinking(Attribute a) { return (a & 0x80) != 0; }
constexpr Attribute MakeAttribute(int fg, int bg, bool blink) {
  return static_cast<Attribute>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

// Light gray on black, blink off: how a PC text screen starts.
inline constexpr Attribute kStartAttribute = MakeAttribute(7, 0, false);

struct Cell {
  std::uint8_t code = 32;
  Attribute attr = kStartAttribute;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  ScreenModel() { Reset(kStartAttribute); }

  // Blank cells in attr, cursor at (1, 1), nothing marked as changed.
  void Reset(Attribute attr);

  void SetColor(std::uint8_t color);
  void Clear();
  void MoveTo(std::uint8_t column, std::uint8_t row);
  void Put(std::uint8_t code);

  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
  int Column() const { return column_; }
  int Row() const { return row_; }
  Attribute CurrentAttribute() const { return attr_; }

  // What changed since the renderer last looked. Rows are numbered 1..25.
  bool RowChanged(int row) const { return (changedRows_ >> (row - 1)) & 1U; }
  bool AnyChange() const { return changedRows_ != 0 || cleared_ || bells_ != 0; }
  bool Cleared() const { return cleared_; }                // a Clear since the last look
  Attribute ClearAttribute() const { return clearAttr_; }  // that of the last Clear
  int Bells() const { return bells_; }
  void MarkAllChanged() { changedRows_ = kAllRows; }
  void ForgetChanges() {
    changedRows_ = 0;
    cleared_ = false;
    bells_ = 0;
  }

 private:
  static constexpr std::uint32_t kAllRows = (1U << kRows) - 1;

  void LineFeed();
  void Scroll();
  void Changed(int row) { changedRows_ |= 1U << (row - 1); }

  std::array<std::array<Cell, kColumns>, kRows> cells_;
  int column_ = 1;
  int row_ = 1;
  Attribute attr_ = kStartAttribute;
  std::uint32_t changedRows_ = 0;
  bool cleared_ = false;
  Attribute clearAttr_ = kStartAttribute;
  int bells_ = 0;
};

}  // namespace console
