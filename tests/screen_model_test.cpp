// The screen model's rules, as tables of operations and what they must leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace {

using console::Cell;
using console::MakeAttribute;
using console::ScreenModel;

// What a and b hold depends on the kind: column and row for Move, the code for Put, the colour for
// Color, nothing for Clear. Unused ones stay 0.
struct Op {
  enum Kind { Move, Put, Color, Clear } kind;
  int a = 0;
  int b = 0;
};
Op Move(int c, int r) { return {Op::Move, c, r}; }
Op Put(int code) { return {Op::Put, code}; }
Op Color(int color) { return {Op::Color, color}; }
Op Clear() { return {Op::Clear}; }

// Columns and rows count from 1, as in the model.
struct CellWant {
  int column, row;
  Cell cell;
};

// Only the cells listed are compared, so a case has to name each cell that matters to its rule.
// The flag comes last so that most rows of the table can leave it out.
struct Case {
  const char* name;
  std::vector<Op> ops;
  int column, row;  // the cursor after
  std::vector<CellWant> cells;
  bool scrolled = false;  // row 1 was pushed off: the marker written there is gone
};

// The casts narrow to the byte the model takes, so table values must lie between 0 and 255. A new
// kind needs its own case here, or its operations are passed over silently.
void Apply(ScreenModel& model, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::Move: model.MoveTo(static_cast<std::uint8_t>(op.a), static_cast<std::uint8_t>(op.b)); break;
      case Op::Put: model.Put(static_cast<std::uint8_t>(op.a)); break;
      case Op::Color: model.SetColor(static_cast<std::uint8_t>(op.a)); break;
      case Op::Clear: model.Clear(); break;
    }
  }
}

// The attribute a new model draws with until a colour is set; the cases without a Color operation
// expect it.
constexpr std::uint8_t kGray = MakeAttribute(7, 0, false);

// clang-format off
const std::vector<Case> kCases = {
    {"off-screen moves leave the cursor", {Move(10, 5), Move(0, 5), Move(81, 1), Move(1, 26), Move(5, 0), Put('x')},
     11, 5, {{10, 5, {'x', kGray}}}},
    {"a move to the corners is taken", {Move(80, 25)}, 80, 25, {}},
    {"code 0 is an empty cell and advances", {Color(12), Move(3, 3), Put(0)}, 4, 3, {{3, 3, {0, MakeAttribute(12, 0, false)}}}},
    {"backspace stops at column 1 and erases nothing", {Move(2, 4), Put('a'), Put(8), Put(8), Put(8)}, 1, 4, {{2, 4, {'a', kGray}}}},
    {"carriage return goes to column 1", {Move(40, 6), Put(13)}, 1, 6, {}},
    {"line feed keeps the column", {Move(40, 6), Put(10)}, 40, 7, {}},
    {"the bell draws nothing", {Move(5, 5), Put(7)}, 5, 5, {{5, 5, {32, kGray}}}},
    {"a write in column 80 wraps at once without scrolling", {Move(80, 24), Put('z')}, 1, 25, {{80, 24, {'z', kGray}}}},
    {"a write across column 80 of row 24 stays on screen", {Move(79, 24), Put('a'), Put('b'), Put('c')}, 2, 25,
     {{79, 24, {'a', kGray}}, {80, 24, {'b', kGray}}, {1, 25, {'c', kGray}}}},
    {"a write in cell (80, 25) scrolls at once", {Move(1, 1), Put('m'), Move(80, 25), Put('q')}, 1, 25,
     {{80, 24, {'q', kGray}}, {80, 25, {32, kGray}}}, true},
    {"a line feed on row 25 scrolls", {Move(1, 1), Put('m'), Move(7, 25), Put('k'), Put(13), Put(10)}, 1, 25,
     {{7, 24, {'k', kGray}}, {7, 25, {32, kGray}}}, true},
    {"16 and up blink in their low four bits", {Color(26), Put('g')}, 2, 1, {{1, 1, {'g', MakeAttribute(10, 0, true)}}}},
    {"255 folds to 15, blinking", {Color(255), Put('w')}, 2, 1, {{1, 1, {'w', MakeAttribute(15, 0, true)}}}},
    {"a colour change leaves drawn cells", {Color(4), Put('r'), Color(2)}, 2, 1, {{1, 1, {'r', MakeAttribute(4, 0, false)}}}},
    {"clear blanks in the current colour and homes", {Move(9, 9), Put('x'), Color(14), Clear()}, 1, 1,
     {{9, 9, {32, MakeAttribute(14, 0, false)}}, {80, 25, {32, MakeAttribute(14, 0, false)}}}},
    {"blink is cleared by a colour below 16", {Color(20), Color(3), Put('c')}, 2, 1, {{1, 1, {'c', MakeAttribute(3, 0, false)}}}},
};
// clang-format on

TEST(ScreenModel, FollowsThePcRules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new model for each case starts blank with the cursor at (1, 1), which is why some cases
    // write without moving first.
    ScreenModel model;
    Apply(model, c.ops);
    EXPECT_EQ(model.Column(), c.column);
    EXPECT_EQ(model.Row(), c.row);
    for (const CellWant& want : c.cells) {
      EXPECT_EQ(model.At(want.column, want.row), want.cell) << "cell (" << want.column << ", " << want.row << ")";
    }
    if (c.scrolled) {
      // These cases put an m in cell (1, 1). One scroll moves the blank row 2 up over it, so code
      // 32 there shows that the rows really moved.
      EXPECT_EQ(model.At(1, 1).code, 32) << "row 1 was scrolled off";
    }
  }
}

TEST(ScreenModel, ScrollFillsTheNewRowInTheCurrentColour) {
  ScreenModel model;
  // Setting the colour without clearing leaves the existing cells gray, so the new row can be told
  // from the old ones.
  model.SetColor(9);
  model.MoveTo(1, 25);
  model.Put(13);
  // A line feed on row 25 has no row below to go to, so it scrolls: old row 25 becomes row 24 and
  // an empty row comes in.
  model.Put(10);
  // The brackets around Cell{...} are needed, because the macro would otherwise take the commas
  // inside the braces as separators between its arguments.
  for (int c = 1; c <= console::kColumns; ++c) ASSERT_EQ(model.At(c, 25), (Cell{32, MakeAttribute(9, 0, false)}));
  // This was row 25 before the scroll, so it keeps its gray: only the new row takes colour 9.
  EXPECT_EQ(model.At(1, 24), (Cell{32, kGray}));
}

TEST(ScreenModel, KnowsWhetherAGlyphThatShowsBlinks) {
  ScreenModel model;
  // 26 is 16 + 10: colour 10 with blink. Clear then gives every blank cell the blinking attribute.
  model.SetColor(26);
  model.Clear();
  EXPECT_FALSE(model.AnyBlinking()) << "blinking blanks show nothing";
  model.Put('T');
  EXPECT_TRUE(model.AnyBlinking());
  // Clear left the cursor at (1, 1), so the first T is there and this goes back to overwrite it.
  // The answer must turn false again although the blanks around it still carry blink, so a mark
  // that is only ever set would fail.
  model.MoveTo(1, 1);
  model.SetColor(10);
  model.Put('T');
  EXPECT_FALSE(model.AnyBlinking());
}

}  // namespace
