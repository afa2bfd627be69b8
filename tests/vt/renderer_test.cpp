// The renderer, checked through a real terminal emulator: after every write
// the emulator's screen must look as the model says.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "console/screen_model.h"
#include "console/vt/renderer.h"
#include "tests/support/vterm_screen.h"

namespace {

using console::Renderer;
using console::ScreenModel;
using sim::VtScreen;

// The model with what it cannot say itself, kept as the console keeps it.
struct Model : ScreenModel {
  void Clear() {
    ScreenModel::Clear();
    events.cleared = true;
    events.clearAttribute = CurrentAttribute();
  }
  void Put(std::uint8_t code) {
    if (code == 7) ++events.bells;
    ScreenModel::Put(code);
  }
  console::ScreenEvents events;
};

// What the Linux console makes of SGR: 90-97 are bold and 30-37, and the bold
// stays through a later 30-37 until 0 or 22; a bold foreground shows bright.
// Each SGR is rewritten as a reset and the colours that console would show,
// so that the emulator shows them too.
struct LinuxConsolePen {
  int fg = 7, bg = 0;
  bool bold = false, blink = false;

  void Take(int parameter) {
    if (parameter == 0) *this = {};
    if (parameter == 1 || (parameter >= 90 && parameter <= 97)) bold = true;
    if (parameter == 22) bold = false;
    if (parameter == 5 || parameter == 25) blink = parameter == 5;
    if (parameter >= 30 && parameter <= 37) fg = parameter - 30;
    if (parameter >= 90 && parameter <= 97) fg = parameter - 90;
    if (parameter >= 40 && parameter <= 47) bg = parameter - 40;
  }

  std::string Shown(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t end =
          bytes.compare(i, 2, "\x1b[") == 0 ? bytes.find_first_not_of("0123456789;", i + 2) : std::string_view::npos;
      if (end == std::string_view::npos || bytes[end] != 'm') {
        out += bytes[i];
        continue;
      }
      int parameter = 0;
      for (std::size_t k = i + 2; k <= end; ++k) {
        if (bytes[k] == ';' || k == end) {
          Take(parameter);
          parameter = 0;
        } else {
          parameter = parameter * 10 + (bytes[k] - '0');
        }
      }
      out += "\x1b[0;" + std::to_string((bold ? 90 : 30) + fg) + ";" + std::to_string(40 + bg) + (blink ? ";5m" : "m");
      i = end;
    }
    return out;
  }
};

struct Rig {
  explicit Rig(int rows = console::kRows, int columns = console::kColumns, console::TerminalTraits traits = {},
               bool linuxConsole = false)
      : screen(rows, columns), renderer(traits), linuxConsole(linuxConsole) {
    renderer.SetSize(columns, rows);
    renderer.Reset(model);
  }
  // Renders, feeds the emulator and returns the bytes sent.
  std::string Show() {
    std::string out;
    renderer.Render(model, model.events, out);
    model.events = {};
    screen.Feed(linuxConsole ? linuxPen.Shown(out) : out);
    return out;
  }
  VtScreen screen;
  Model model;
  Renderer renderer;
  bool linuxConsole;  // the emulator shows the colours as the Linux console would
  LinuxConsolePen linuxPen;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < 12; ++i) text += "\n  " + lines[i];
  if (lines.size() > 12) text += "\n  ... " + std::to_string(lines.size() - 12) + " more";
  return text;
}

// A long random run of everything the console can be asked to do, on
// terminals of the program's size and larger.
void RandomRun(int rows, int columns, console::TerminalTraits traits, unsigned seed, bool linuxConsole = false) {
  Rig rig(rows, columns, traits, linuxConsole);
  std::mt19937 random(seed);
  auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  rig.model.Clear();
  rig.Show();
  for (int statement = 0; statement < 3000; ++statement) {
    const int kind = pick(0, 99);
    if (kind < 2) rig.model.Clear();
    if (kind < 30) rig.model.SetColor(static_cast<std::uint8_t>(pick(0, 40)));
    if (kind < 70) rig.model.MoveTo(static_cast<std::uint8_t>(pick(0, 82)), static_cast<std::uint8_t>(pick(0, 26)));
    const int glyphs = pick(1, kind < 5 ? 200 : 8);
    for (int i = 0; i < glyphs; ++i) {
      const int what = pick(0, 99);
      // Mostly glyphs, now and then a control code, a blank or the edges.
      const int code = what < 3 ? 8 : what < 5 ? 13 : what < 6 ? 10 : what < 15 ? 0 : what < 20 ? 32 : pick(1, 255);
      if (code == 7) continue;
      rig.model.Put(static_cast<std::uint8_t>(code));
    }
    rig.Show();
    const auto diff = sim::Differences(rig.screen, rig.model);
    ASSERT_TRUE(diff.empty()) << "after statement " << statement << ":" << Joined(diff);
  }
}

TEST(Renderer, EmulatorAgreesWithModelThroughARandomRun) {
  // Carriage return and line feed as they are, or either of them changed by the tty.
  RandomRun(console::kRows, console::kColumns, {true, true}, 1);
  RandomRun(console::kRows, console::kColumns, {false, true}, 2);
  RandomRun(console::kRows, console::kColumns, {true, false}, 4);
  RandomRun(40, 132, {true, true}, 3);
  RandomRun(40, 132, {false, false}, 5);
  // Without back colour erase every clear paints the whole terminal.
  RandomRun(console::kRows, console::kColumns, {.backColorErase = false}, 6);
  RandomRun(40, 132, {.carriageReturn = false, .backColorErase = false}, 7);
  // On the Linux console, whose bright foregrounds are bold.
  RandomRun(console::kRows, console::kColumns, {.brightIsBold = true}, 8, true);
}

TEST(Renderer, OnTheLinuxConsoleADarkColourAfterABrightOneEndsTheBold) {
  // A red pillar after a yellow frame; the dark one carries SGR 22 there alone.
  struct Case {
    bool brightIsBold;
    const char* red;
  };
  for (const Case& c : {Case{true, "\x1b[22;31m"}, Case{false, "\x1b[31m"}}) {
    Rig rig(console::kRows, console::kColumns, {.brightIsBold = c.brightIsBold}, true);
    rig.model.Clear();
    rig.Show();
    rig.model.SetColor(14);
    rig.model.Put(177);
    rig.Show();
    rig.model.SetColor(4);
    rig.model.Put(219);
    const std::string out = rig.Show();
    EXPECT_EQ(out, std::string(c.red) + "\xe2\x96\x88");
    EXPECT_EQ(rig.screen.At(2, 1).fg, c.brightIsBold ? 4 : 12) << "shown by the Linux console's rule";
  }
}

TEST(Renderer, TheStartSendsNothing) {
  Rig rig;
  EXPECT_EQ(rig.Show(), "");
}

TEST(Renderer, FirstOutputSetsPositionAndColoursExplicitly) {
  Rig rig;
  rig.model.SetColor(12);
  rig.model.MoveTo(10, 3);
  rig.model.Put(219);
  // Absolute move, every attribute reset, then the PC colours in the terminal's numbering.
  EXPECT_EQ(rig.Show(), "\x1b[3;10H\x1b[0;91;40m\xe2\x96\x88");
}

TEST(Renderer, ABlockRowIsItsGlyphsAfterOneMove) {
  Rig rig;
  rig.model.Clear();
  rig.Show();
  rig.model.SetColor(12);
  rig.model.MoveTo(20, 10);
  for (int i = 0; i < 5; ++i) rig.model.Put(219);
  const std::string full = "\xe2\x96\x88";
  // The cursor already stands after the fifth glyph: nothing follows them.
  EXPECT_EQ(rig.Show(), "\x1b[10;20H\x1b[91m" + full + full + full + full + full);
  rig.model.MoveTo(20, 11);
  for (int i = 0; i < 5; ++i) rig.model.Put(219);
  EXPECT_EQ(rig.Show(), "\n\x1b[5D" + full + full + full + full + full) << "the cheapest move";
  // The erase in the same colour: blanks need no colour change.
  rig.model.MoveTo(20, 10);
  for (int i = 0; i < 5; ++i) rig.model.Put(0);
  EXPECT_EQ(rig.Show(), "\x1b[A\x1b[5D     ");
}

TEST(Renderer, AfterTheLastColumnOnlyTheRowIsKnown) {
  // After the terminal's last column the cursor waits for a wrap there (or,
  // with wrapping off, just stays): a move from it starts with a carriage
  // return or an absolute column, never a relative one.
  Rig rig;
  rig.model.Clear();
  rig.Show();
  rig.model.MoveTo(79, 4);
  rig.model.Put('a');
  rig.model.Put('b');
  std::string out = rig.Show();
  EXPECT_EQ(out.substr(out.size() - 3), "b\n\r") << out;
  EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty());
  rig.model.MoveTo(80, 6);
  rig.model.Put('c');
  rig.model.MoveTo(40, 6);
  rig.model.Put('d');
  // Row 6 left to right, then the cursor back to (41, 6) from after the last column.
  out = rig.Show();
  EXPECT_EQ(out, "\n\x1b[39Cd\x1b[39Cc\x1b[41G") << "the column set absolutely";
  EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty());
  // Wrapping off: the cursor stays in the last column, and the same moves are right.
  rig.screen.Feed("\x1b[?7l");
  rig.model.MoveTo(79, 10);
  rig.model.Put('e');
  rig.model.Put('f');
  rig.model.MoveTo(70, 11);
  rig.model.Put('g');
  rig.Show();
  EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty());
}

TEST(Renderer, OnAWiderTerminalTheSameMovesAreRight) {
  // The cursor is in column 81 there; even so nothing relies on the size told.
  for (int columns : {100, 80}) {
    Rig rig(25, columns);
    rig.renderer.SetSize(80, 25);
    rig.model.Clear();
    rig.Show();
    rig.model.MoveTo(80, 4);
    rig.model.Put('a');
    EXPECT_EQ(rig.Show(), "\x1b[4;80Ha\n\r");
    rig.model.MoveTo(75, 5);
    rig.model.Put('b');
    rig.Show();
    EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty()) << columns << " columns";
  }
}

TEST(Renderer, ClearsTheWholeTerminal) {
  Rig rig(30, 100);
  rig.screen.Feed("\x1b[30;100Hx\x1b[1;90Hy");
  rig.model.SetColor(15);
  rig.model.Clear();
  rig.Show();
  EXPECT_EQ(rig.screen.At(100, 30).glyph, " ");
  EXPECT_EQ(rig.screen.At(90, 1).glyph, " ");
  EXPECT_EQ(rig.screen.At(100, 30).bg, 0) << "black, as the PC's screen";
}

TEST(Renderer, SendsOnlyWhatChangedAndRingsTheBell) {
  Rig rig;
  rig.model.Clear();
  rig.Show();
  rig.model.MoveTo(5, 5);
  rig.model.Put('x');
  rig.Show();
  rig.model.MoveTo(5, 5);
  rig.model.Put('x');  // the same glyph again: the terminal already shows it
  EXPECT_EQ(rig.Show(), "");
  rig.model.Put(7);
  EXPECT_EQ(rig.Show(), "\a");
  EXPECT_EQ(rig.screen.Bells(), 1);
}

TEST(Renderer, ShowsBlinkAndBrightColours) {
  Rig rig;
  rig.model.Clear();
  rig.model.SetColor(26);
  rig.model.Put('T');
  rig.model.SetColor(6);
  rig.model.Put('b');
  rig.Show();
  EXPECT_EQ(rig.screen.At(1, 1), (sim::Look{"T", 10, 0, true}));
  EXPECT_EQ(rig.screen.At(2, 1), (sim::Look{"b", 6, 0, false}));
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Rig rig;
  rig.model.Clear();
  rig.model.MoveTo(30, 12);
  rig.model.Put('k');
  rig.Show();
  rig.screen.Feed("\x1b[0m\x1b[2J\x1b[12;30Hgarbage");
  rig.renderer.Invalidate();
  rig.Show();
  EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty()) << Joined(sim::Differences(rig.screen, rig.model));
}

}  // namespace

TEST(Renderer, AClearGivesEveryCellItsWholeColourForegroundIncluded) {
  // xterm and Konsole draw the cursor in its cell's foreground: after a
  // screen in light magenta, the cells of a clear in white must be white, or
  // the cursor shows magenta beside every block.
  struct Case {
    bool emulateBlink;
    std::uint8_t clearColor;
    int fg;
  };
  for (const Case& c : {Case{false, 15, 15}, Case{false, 4, 4}, Case{true, 26, 10}}) {
    Rig rig(console::kRows, console::kColumns, {.emulateBlink = c.emulateBlink});
    rig.model.SetColor(13);
    rig.model.Clear();
    rig.model.MoveTo(28, 21);
    rig.model.Put('p');
    rig.Show();
    rig.model.SetColor(c.clearColor);
    rig.model.Clear();
    const std::string out = rig.Show();
    for (const auto& [column, row] : {std::pair{1, 1}, {29, 21}, {80, 25}}) {
      EXPECT_EQ(rig.screen.At(column, row), (sim::Look{" ", c.fg, 0, false}))
          << "clear in " << int{c.clearColor} << " at (" << column << ", " << row << "): " << out;
    }
  }
}

TEST(Renderer, AtTheEndTheBlanksFromTheCursorOnAreErasedAnewInTheStartsColours) {
  // The shell writes on from the cursor, and the terminal draws its cursor,
  // in the colours of the cells there. A glyph after the cursor (the rest of
  // a block cut short) keeps its own; the blanks before the cursor stay as
  // they were. Without back colour erase the blanks are written, never erased:
  // the erases are taken out of what is sent, so only what is painted counts.
  for (const bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "back colour erase" : "no back colour erase");
    Rig rig(console::kRows, console::kColumns, {.backColorErase = bce});
    rig.model.SetColor(12);
    rig.model.Clear();
    rig.model.MoveTo(40, 10);
    rig.model.Put(219);
    rig.model.Put(219);
    rig.model.MoveTo(1, 4);
    rig.Show();
    rig.model.HandBack(console::kStartAttribute);
    rig.model.events.handBack = true;
    std::string out;
    rig.renderer.Render(rig.model, rig.model.events, out);
    if (!bce) {
      for (const std::string erase : {"\x1b[J", "\x1b[K", "X"}) EXPECT_EQ(out.find(erase), std::string::npos) << out;
    }
    rig.screen.Feed(out);
    for (int r = 1; r <= console::kRows; ++r) {
      for (int c = 1; c <= console::kColumns; ++c) {
        const bool glyph = r == 10 && (c == 40 || c == 41);
        const bool handedBack = r >= 4 && !glyph && !(!bce && r == 25 && c == 80);  // the last cell is never written
        const sim::Look want{glyph ? "\xe2\x96\x88" : " ", glyph || !handedBack ? 12 : 7, 0, false};
        ASSERT_EQ(rig.screen.At(c, r), want) << "(" << c << ", " << r << "): " << out;
      }
    }
    EXPECT_EQ(rig.screen.CursorColumn(), 1);
    EXPECT_EQ(rig.screen.CursorRow(), 4);
  }
}

TEST(Renderer, WithoutBackColourEraseAClearPaintsEveryCellItself) {
  // GNU screen's erase leaves its own background: the blanks must be painted.
  // Here the erases are taken out of what is sent, over a screen full of
  // blue x's, so only what the renderer paints can blank a cell.
  for (const auto& [rows, columns] : {std::pair{25, 80}, {30, 100}}) {
    Rig rig(rows, columns, {.backColorErase = false});
    std::string garbage = "\x1b[44m";
    for (int r = 1; r <= rows; ++r) garbage += "\x1b[" + std::to_string(r) + "H" + std::string(columns, 'x');
    rig.screen.Feed(garbage);
    rig.model.SetColor(14);
    rig.model.Clear();
    rig.model.MoveTo(30, 25);
    for (char ch : std::string("after")) rig.model.Put(static_cast<std::uint8_t>(ch));
    std::string out;
    rig.renderer.Render(rig.model, rig.model.events, out);
    for (const std::string erase : {"\x1b[2J", "\x1b[J"}) {
      for (std::size_t at; (at = out.find(erase)) != std::string::npos;) out.erase(at, erase.size());
    }
    rig.screen.Feed(out);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        if (r == 25 && c >= 30 && c < 35) continue;
        ASSERT_EQ(rig.screen.At(c, r), (sim::Look{" ", 14, 0, false})) << "(" << c << ", " << r << ")";
      }
    }
    EXPECT_TRUE(sim::Differences(rig.screen, rig.model).empty()) << Joined(sim::Differences(rig.screen, rig.model));
  }
}
