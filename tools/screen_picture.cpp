// Draws the program's screens as SVG pictures for the documentation: the
// screens run on the simulated terminal, a real emulator takes the console's
// bytes, and its cells become the picture. So the pictures show what a
// terminal shows, not what the code means to draw.
//
//   screen_picture title FILE.svg   the title screen, waiting for its key
//   screen_picture run FILE.svg     the run with its first block showing
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "run/random.h"
#include "run/run_display.h"
#include "screens/title_screen.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
// The run picture's block: this seed puts the first one in the open, in light green.
constexpr std::uint64_t kRunSeed = 13;

// The PC text palette as the VGA shows it.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

struct Snapshot {
  std::vector<std::vector<sim::Look>> cells;  // [row - 1][column - 1]
  int cursorColumn = 1;
  int cursorRow = 1;
};

Snapshot Take(const sim::VtScreen& screen) {
  Snapshot shot;
  for (int r = 1; r <= kRows; ++r) {
    shot.cells.emplace_back();
    for (int c = 1; c <= kColumns; ++c) shot.cells.back().push_back(screen.At(c, r));
  }
  shot.cursorColumn = screen.CursorColumn();
  shot.cursorRow = screen.CursorRow();
  return shot;
}

// ---------------------------------------------------------------- the screens

Snapshot TitleScreen() {
  sim::SimTerminal terminal;
  sim::VtScreen screen;
  terminal.onWrite = [&screen](std::string_view bytes) { screen.Feed(bytes); };
  terminal.Type("k");
  Snapshot shot;
  // The key is already there, so the title returns as soon as it is drawn.
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ShowTitleScreen();
    shot = Take(screen);
  });
  return shot;
}

int FullBlocks(const sim::VtScreen& screen) {
  int count = 0;
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) count += screen.At(c, r).glyph == "\u2588";
  return count;
}

Snapshot RunWithABlock() {
  sim::SimTerminal terminal;
  sim::VtScreen screen;
  Snapshot shot;
  bool taken = false;
  terminal.onWrite = [&](std::string_view bytes) {
    screen.Feed(bytes);
    if (!taken && FullBlocks(screen) == 15) {
      shot = Take(screen);
      taken = true;
    }
  };
  terminal.Type("k");
  terminal.TypeAt(sim::Ms(1000), "s");  // during the first block: the run ends after it
  FixRandomSeed(kRunSeed);
  sim::RunOn(terminal, [] { RunDisplay(); });
  FixRandomSeed(std::nullopt);
  return shot;
}

// ---------------------------------------------------------------- SVG

std::string Escaped(const std::string& glyph) {
  if (glyph == "&") return "&amp;";
  if (glyph == "<") return "&lt;";
  if (glyph == ">") return "&gt;";
  return glyph;
}

const char* Color(int pc) { return kPalette[pc >= 0 && pc < 16 ? pc : 7]; }

// Blinking cells blink in a browser too; a still picture shows them lit.
std::string BlinkOpen(bool blink) {
  return blink ? "<g><animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"1s\" "
                 "calcMode=\"discrete\" repeatCount=\"indefinite\"/>"
               : "";
}
std::string BlinkClose(bool blink) { return blink ? "</g>" : ""; }

// Which squares of a 4 x 4 tile of 2 x 2 pixels a shade lights, as the PC's
// dot patterns do; nullptr for any other glyph.
const char* ShadePixels(const std::string& glyph) {
  if (glyph == "\u2591") return "1000";
  if (glyph == "\u2592") return "1001";
  if (glyph == "\u2593") return "1110";
  if (glyph == "\u2588") return "1111";
  return nullptr;
}

// One pattern for each shade and colour in the picture.
struct Shades {
  std::map<std::string, std::string> patterns;  // id -> definition

  std::string Fill(const char* pixels, int fg) {
    if (std::string(pixels) == "1111") return Color(fg);
    const std::string id = "s" + std::string(pixels) + "c" + std::to_string(fg);
    if (!patterns.count(id)) {
      std::string p = "<pattern id=\"" + id + "\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">";
      for (int i = 0; i < 4; ++i) {
        if (pixels[i] != '1') continue;
        p += "<rect x=\"" + std::to_string(i % 2 * 2) + "\" y=\"" + std::to_string(i / 2 * 2) +
             "\" width=\"2\" height=\"2\" fill=\"" + Color(fg) + "\"/>";
      }
      patterns[id] = p + "</pattern>";
    }
    return "url(#" + id + ")";
  }
};

// The line-drawing glyphs as strokes, so that they meet from cell to cell in
// any font. Corners: the horizontal arm goes to side h (-1 left, 1 right), the
// vertical one to side v (-1 up, 1 down).
struct Line {
  bool isDouble;
  int h, v;  // 0: no arm that way; both set: a corner
};

const std::map<std::string, Line> kLines = {
    {"\u2500", {false, 2, 0}},  {"\u2502", {false, 0, 2}},   {"\u250c", {false, 1, 1}}, {"\u2510", {false, -1, 1}},
    {"\u2514", {false, 1, -1}}, {"\u2518", {false, -1, -1}}, {"\u2550", {true, 2, 0}},  {"\u2551", {true, 0, 2}},
    {"\u2554", {true, 1, 1}},   {"\u2557", {true, -1, 1}},   {"\u255a", {true, 1, -1}}, {"\u255d", {true, -1, -1}},
};

std::string LinePath(const Line& line, int x, int y) {
  const double cx = x + kCellWidth / 2.0, cy = y + kCellHeight / 2.0;
  const int edgeX = line.h > 0 ? x + kCellWidth : x;
  const int edgeY = line.v > 0 ? y + kCellHeight : y;
  std::string path;
  // A double line is two strokes either side of the middle; at a corner the
  // outer one (offset -2.5) turns outside the inner one.
  for (double o : line.isDouble ? std::vector<double>{-2.5, 2.5} : std::vector<double>{0}) {
    char stroke[96];
    if (line.v == 0) {
      std::snprintf(stroke, sizeof stroke, "M%d %.1fH%d", x, cy + o, x + kCellWidth);
    } else if (line.h == 0) {
      std::snprintf(stroke, sizeof stroke, "M%.1f %dV%d", cx + o, y, y + kCellHeight);
    } else {
      std::snprintf(stroke, sizeof stroke, "M%d %.1fH%.1fV%d", edgeX, cy + line.v * o, cx + line.h * o, edgeY);
    }
    path += stroke;
  }
  return path;
}

std::string Svg(const Snapshot& shot, const std::string& what) {
  const int width = kColumns * kCellWidth, height = kRows * kCellHeight;
  Shades shades;
  std::string body;
  for (int r = 0; r < kRows; ++r) {
    const int y = r * kCellHeight;
    for (int c = 0; c < kColumns;) {
      const sim::Look& look = shot.cells[r][c];
      const int x = c * kCellWidth;
      if (look.glyph == " ") {
        ++c;
        continue;
      }
      body += BlinkOpen(look.blink);
      if (const char* pixels = ShadePixels(look.glyph)) {
        // One rectangle for a run of the same shade in the same colour.
        const int first = c;
        while (c < kColumns && shot.cells[r][c] == look) ++c;
        body += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                std::to_string((c - first) * kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) + "\" fill=\"" +
                shades.Fill(pixels, look.fg) + "\"/>";
      } else if (auto line = kLines.find(look.glyph); line != kLines.end()) {
        body += "<path d=\"" + LinePath(line->second, x, y) + "\" stroke=\"" + Color(look.fg) + "\" stroke-width=\"" +
                (line->second.isDouble ? "1.5" : "2") + "\" fill=\"none\"/>";
        ++c;
      } else {
        // A run of text in one colour, each glyph placed on its own cell (a
        // monospace glyph of this size is a little narrower than the cell).
        std::string xs, text;
        for (; c < kColumns; ++c) {
          const sim::Look& next = shot.cells[r][c];
          if (next.glyph == " " || next.fg != look.fg || next.blink != look.blink || kLines.count(next.glyph) ||
              ShadePixels(next.glyph)) {
            break;
          }
          xs += (xs.empty() ? "" : " ") + std::to_string(c * kCellWidth);
          text += Escaped(next.glyph);
        }
        body += "<text x=\"" + xs + "\" y=\"" + std::to_string(y + 15) + "\" fill=\"" + Color(look.fg) + "\">" + text +
                "</text>";
      }
      body += BlinkClose(look.blink);
    }
    body += "\n";  // a line of the file for each row of the screen
  }
  // The PC's cursor: a blinking bar at the foot of its cell, in the cell's
  // colour; light gray on an empty cell, whose colour the emulator does not keep.
  sim::Look under = shot.cells[shot.cursorRow - 1][shot.cursorColumn - 1];
  if (under.glyph == " ") under.fg = 7;
  body += BlinkOpen(true) + "<rect x=\"" + std::to_string((shot.cursorColumn - 1) * kCellWidth) + "\" y=\"" +
          std::to_string(shot.cursorRow * kCellHeight - 4) + "\" width=\"" + std::to_string(kCellWidth) +
          "\" height=\"2\" fill=\"" + Color(under.fg) + "\"/>" + BlinkClose(true);

  std::string defs;
  for (const auto& [id, pattern] : shades.patterns) defs += pattern;
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\">\n<title>" + what + "</title>\n<defs>" + defs + "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"" +
         kPalette[0] +
         "\"/>\n<g font-family=\"'DejaVu Sans Mono', Menlo, Consolas, monospace\" font-size=\"16\" "
         "font-weight=\"bold\">\n" +
         body + "\n</g>\n</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[1] : "";
  if (which != "title" && which != "run") {
    std::cerr << "usage: screen_picture title|run FILE.svg\n";
    return 2;
  }
  const Snapshot shot = which == "title" ? TitleScreen() : RunWithABlock();
  if (shot.cells.empty()) {
    std::cerr << "screen_picture: the screen was never as wanted\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << Svg(shot, which == "title" ? "The title screen" : "The run, with a block showing");
  return out.good() ? 0 : 1;
}
