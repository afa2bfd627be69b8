// The golden pictures' reader refuses a damaged picture, so that a short or
// miscoloured grid fails the tests that use it instead of passing them.
#include "tests/support/golden_picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// A picture of 25 rows: an "A" in white at (1, 1), the rest empty.
struct Grids {
  std::string txt, colors, blink;
};

// Each row ends in a newline. The glyph rows leave out trailing blanks, so rows 2 to 25 are bare
// line ends, while colour and blink rows spell out all 80 cells, with '.' for none.
Grids Good() {
  Grids g;
  for (int r = 1; r <= 25; ++r) {
    g.txt += r == 1 ? "A\n" : "\n";
    g.colors += (r == 1 ? "f" : ".") + std::string(79, '.') + "\n";
    g.blink += std::string(80, '.') + "\n";
  }
  return g;
}

// The caller removes the directory returned. mkdtemp writes the name it chose over the X's, so
// pattern must be writable; each stream is a temporary, closed and flushed by the end of its
// statement, before anything is read back.
std::string Written(const Grids& g) {
  std::string pattern = (fs::temp_directory_path() / "quorv-golden-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  std::ofstream(dir + "/p.txt") << g.txt;
  std::ofstream(dir + "/p.colors") << g.colors;
  std::ofstream(dir + "/p.blink") << g.blink;
  return dir;
}

TEST(GoldenPicture, ReadsEachCell) {
  const std::string dir = Written(Good());
  const golden::Picture p = golden::Read(dir, "p");
  fs::remove_all(dir);
  EXPECT_EQ(p.glyph[0][0], "A");
  EXPECT_EQ(p.Foreground(1, 1), 15);
  EXPECT_FALSE(p.Blinks(1, 1));
  EXPECT_TRUE(p.Empty(2, 1));
  // Row 25 is an empty line in the file, so this holds only if short glyph rows are filled with
  // blanks to 80 cells.
  EXPECT_EQ(p.glyph[24][79], " ");
}

TEST(GoldenPicture, RefusesADamagedOne) {
  struct Case {
    const char* name;
    void (*damage)(Grids&);
  };
  // Offsets count from row 1: its colours take 0 to 79, so erase(79, 1) drops its last cell and
  // leaves the newline.
  const Case cases[] = {
      {"a glyph grid of 24 lines", [](Grids& g) { g.txt.erase(g.txt.size() - 1); }},
      {"a colour grid of 26 lines", [](Grids& g) { g.colors += std::string(80, '.') + "\n"; }},
      {"a colour row of 79 cells", [](Grids& g) { g.colors.erase(79, 1); }},
      {"a blink row of 81 cells", [](Grids& g) { g.blink.insert(0, "."); }},
      {"a glyph row of 81 cells", [](Grids& g) { g.txt = std::string(81, 'x') + g.txt.substr(1); }},
      {"a colour for an empty cell", [](Grids& g) { g.colors[1] = '7'; }},
      {"no colour for a glyph", [](Grids& g) { g.colors[0] = '.'; }},
      {"a colour that is no hex digit", [](Grids& g) { g.colors[0] = 'g'; }},
      {"a blink that is neither", [](Grids& g) { g.blink[0] = 'x'; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damages do not add up.
    Grids g = Good();
    c.damage(g);
    const std::string dir = Written(g);
    EXPECT_THROW(golden::Read(dir, "p"), std::runtime_error) << c.name;
    fs::remove_all(dir);
  }
}

}  // namespace
