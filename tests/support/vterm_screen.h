// A real terminal emulator (libvterm) fed with what the console writes, so
// tests can see the screen as a person would: glyph, colours, blink, cursor.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

struct VTerm;
struct VTermScreen;

namespace sim {

struct Look {
  std::string glyph;  // UTF-8; " " for an empty cell
  int fg = -1;        // PC colour number 0..15; -1 for the terminal's default
  int bg = -1;
  bool blink = false;
  bool operator==(const Look&) const = default;
};

class VtScreen {
 public:
  explicit VtScreen(int rows = console::kRows, int columns = console::kColumns);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // Where the emulator's answers go (to a cursor position or device
  // attributes request), as a terminal sends them back; dropped when unset.
  void OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }
  // The window takes a new size, as a terminal's does before it tells the program.
  void Resize(int rows, int columns);
  Look At(int column, int row) const;  // counted from 1
  int CursorColumn() const;
  int CursorRow() const;
  std::string RowText(int row) const;  // the glyphs of a row, trailing blanks kept
  int Bells() const { return bells_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  int bells_ = 0;
  std::function<void(std::string_view)> reply_;
};

// The cells where the emulator's screen does not look as the model says, and
// the cursor if it is elsewhere, one line each; empty when they agree.
std::vector<std::string> Differences(const VtScreen& screen, const console::ScreenModel& model);

}  // namespace sim
