// The real QUORV.COM in dosbox, seen through the resident helper: the screens
// cell by cell against the golden pictures, the run's end by a key or by
// Ctrl-Break, the pacing, and a pause on the PC's timer and the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/dos/dosbox_run.h"
#include "tests/dos/qemu_run.h"
#include "tests/support/pc_golden.h"

namespace {

constexpr std::uint8_t kFullBlock = 219;

// Keys as the BIOS gives them: scan code, then character.
constexpr const char* kEnter = "1C0D";
constexpr const char* kSpace = "3920";
constexpr const char* kF1 = "3B00";
constexpr const char* kCtrlC = "2E03";

// ---------------------------------------------------------------- the PC's timer

constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr double kTickMs = 65536 / 1193.182;
// The helper reads the timer at the program's word before a pause a few
// instructions after the program read it to reckon the pause: about 0.05 ms
// in dosbox.
constexpr double kHelperLateMs = 0.2;

// ---------------------------------------------------------------- runs

// The PC the program runs on: dosbox, or QEMU's PC with SeaBIOS for the
// cases instantiated with the prefix SeaBios.
enum class Host { DosBox, SeaBios };

// A script for the PC with SeaBIOS: the keys Enter and Space, and
// Ctrl-Break, pressed on its keyboard rather than typed by the helper; no
// pause skipped, since a key pressed takes a moment to come.
std::string OnTheKeyboard(const std::string& script) {
  static const std::pair<std::string, std::string> kKeys[] = {
      {" key 1C0D", " press ret"}, {" key 3920", " press spc"}, {" break", " press ctrl-pause"}};
  std::string out;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line == "pause * skip") continue;
    for (const auto& [typed, pressed] : kKeys)
      if (line.size() >= typed.size() && line.compare(line.size() - typed.size(), typed.size(), typed) == 0)
        line = line.substr(0, line.size() - typed.size()) + pressed;
    out += line + "\n";
  }
  return out;
}

class DosRun {
 protected:
  const dos::Run& RunScript(const std::string& script, int timeoutSeconds = 30,
                            const std::string& program = QUORVANTELIS_DOS_PROGRAM, const std::string& arguments = "") {
    run_ = host_ == Host::SeaBios ? dos::RunOnSeaBios(OnTheKeyboard(script), timeoutSeconds, program, arguments)
                                  : dos::RunProgram(script, timeoutSeconds, program, arguments);
    return run_;
  }

  dos::Screen Dumped(const std::string& file) {
    const auto screen = run_.Dump(file);
    if (!screen) ADD_FAILURE() << file << " was not written; the PC said:\n" << run_.log;
    dos::Screen blank;
    blank.words.assign(2000, 0);
    return screen.value_or(blank);
  }

  // The program put back the vectors of int 1Bh and 23h that it found.
  void ExpectVectorsGivenBack() {
    const std::vector<std::uint32_t> v = run_.Vectors();
    ASSERT_EQ(v.size(), 4u) << run_.log;
    EXPECT_EQ(v[1], v[0]) << "int 1Bh";
    EXPECT_EQ(v[3], v[2]) << "int 23h";
  }

  Host host_ = Host::DosBox;
  dos::Run run_;
};

// Each case is a test of its own, so that ctest runs them side by side.
template <typename Base>
class WithDosBox : public Base, protected DosRun {
 protected:
  void SetUp() override {
    const std::string suite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    host_ = suite.rfind("SeaBios/", 0) == 0 ? Host::SeaBios : Host::DosBox;
    std::string why;
    if (host_ == Host::SeaBios ? !dos::CanRunOnSeaBios(&why) : !dos::CanRun(&why))
      GTEST_SKIP() << "no DOS run here (" << why << "): make dos-deps";
  }
  void TearDown() override {
    if (!this->HasFailure()) run_.Remove();
  }
};

using DosProgram = WithDosBox<testing::Test>;
template <typename Case>
using DosCases = WithDosBox<testing::TestWithParam<Case>>;

// Every pause skipped: the run goes at the speed of the drawing.
const std::string kSkipPauses = "pause * skip\n";

struct Start {
  const char* name;
  const char* paint;  // the screen the program starts on
  int background;
};

void PrintTo(const Start& c, std::ostream* os) { *os << c.name; }

using TitleScreen = DosCases<Start>;

TEST_P(TitleScreen, IsTheGoldenPictureOnTheBackgroundFoundAtTheStart) {
  RunScript(std::string(GetParam().paint) + "take 1 dump TITLE.BIN\ntake 1 key " + kEnter + "\ntest 2 key " + kSpace +
            "\n" + kSkipPauses);
  const dos::Screen title = Dumped("TITLE.BIN");
  EXPECT_EQ(pc::Differences(title.words, "title", GetParam().background), "");
  EXPECT_TRUE(title.blinkMode);
  EXPECT_EQ(title.rows, 25);
  EXPECT_EQ(title.column, 53);
  EXPECT_EQ(title.row, 21);
  EXPECT_EQ(run_.status, 0) << run_.log;
}

INSTANTIATE_TEST_SUITE_P(Dos, TitleScreen,
                         testing::Values(Start{"OnBlack", "", 0}, Start{"OnBlue", "load 0 paint 17\n", 1},
                                         Start{"OnRed", "load 0 paint 4E\n", 4},
                                         // Mode 3 is set, which blanks the screen in light gray on black.
                                         Start{"InMode1", "load 0 mode 1\n", 0},
                                         // Mode 3 as set without clearing the screen (bit 7): left as it is.
                                         Start{"InMode3NotCleared", "load 0 mode 83\nload 0 paint 17\n", 1},
                                         Start{"WithBrightBackgrounds", "load 0 blink 0\n", 0},
                                         // MODE CON LINES=50, and old text: mode 3 is set, 25 rows, blank.
                                         Start{"On50Lines", "load 0 lines50\nload 0 fill 1E41\n", 0}),
                         [](const auto& info) { return std::string(info.param.name); });
// On SeaBIOS: its own mode set, its own 50-line font, its 40:65.
INSTANTIATE_TEST_SUITE_P(SeaBios, TitleScreen,
                         testing::Values(Start{"OnBlack", "", 0}, Start{"OnBlue", "load 0 paint 17\n", 1},
                                         Start{"WithBrightBackgrounds", "load 0 blink 0\n", 0},
                                         Start{"On50Lines", "load 0 lines50\nload 0 fill 1E41\n", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The block's 15 cells during its pause: a 5 x 3 rectangle of full blocks in
// one colour 1 to 15, never in column 80 or row 25, on the stop prompt's screen.
TEST_F(DosProgram, BlockDuringItsPause) {
  RunScript(std::string("take 1 key ") + kEnter + "\npause 1 dump BLOCK.BIN\npause 1 key " + kSpace + "\n" +
            kSkipPauses);
  const dos::Screen block = Dumped("BLOCK.BIN");
  int left = 81, top = 26, cells = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (block.Code(c, r) == kFullBlock) {
        ++cells;
        left = std::min(left, c);
        top = std::min(top, r);
      }
  ASSERT_EQ(cells, 15);
  const auto inBlock = [&](int c, int r) { return c >= left && c < left + 5 && r >= top && r < top + 3; };
  const std::uint8_t color = block.Attribute(left, top);
  EXPECT_GE(color, 1);
  EXPECT_LE(color, 15);
  for (int r = top; r < top + 3; ++r)
    for (int c = left; c < left + 5; ++c) EXPECT_EQ(block.Attribute(c, r), color) << c << "," << r;
  EXPECT_LE(left + 4, 79);
  EXPECT_LE(top + 2, 24);
  EXPECT_EQ(pc::Differences(block.words, pc::LoadGolden("stop_prompt"), 0, inBlock), "");
  EXPECT_EQ(run_.status, 0) << run_.log;
}

// How the run ends by a key: after exactly the blocks it should, with the
// goodbye screen, the cursor at (1, 4) and status 0.
struct KeyCase {
  const char* name;
  std::string script;
  std::size_t blocks;
  std::uint16_t waiting;  // the key left in the BIOS's buffer; FFFF: none (the console held its second part)
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

using KeyEndsTheRun = DosCases<KeyCase>;

TEST_P(KeyEndsTheRun, AfterTheCurrentBlock) {
  const KeyCase& c = GetParam();
  RunScript(c.script + "\nexit 0 dump END.BIN\n" + kSkipPauses);
  EXPECT_EQ(run_.status, 0) << run_.log;
  EXPECT_EQ(run_.Pauses().size(), c.blocks);
  const dos::Screen end = Dumped("END.BIN");
  EXPECT_EQ(pc::Differences(end.words, "goodbye"), "");
  EXPECT_EQ(end.column, 1);
  EXPECT_EQ(end.row, 4);
  EXPECT_EQ(end.rows, 25);
  EXPECT_EQ(end.waitingKey, c.waiting) << std::hex << end.waitingKey;
  ExpectVectorsGivenBack();
  const std::vector<std::uint16_t> calls = run_.Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[6], 0) << "Ctrl-C given to DOS's own int 23h";
}

const std::string kStart = std::string("take 1 key ") + kEnter + "\n";
// As DOS with BREAK=ON: a waiting Ctrl-C is taken to int 23h at a DOS call.
const std::string kBreakOn = "load 0 breakon\n";

constexpr std::uint16_t kNone = 0xFFFF;

INSTANTIATE_TEST_SUITE_P(
    Dos, KeyEndsTheRun,
    testing::Values(
        KeyCase{"DuringBlock1", kStart + "pause 1 key " + kSpace, 1, 0x3920},
        KeyCase{"DuringBlock3", kStart + "pause 3 key " + kSpace, 3, 0x3920},
        // The scan code it leaves waiting ends the run after one block.
        KeyCase{"F1AtTheTitle", std::string("take 1 key ") + kF1, 1, kNone},
        // The enhanced keyboard's own Up: E0 for a character, and its scan code.
        KeyCase{"GrayUpAtTheTitle", "take 1 key 48E0", 1, kNone},
        KeyCase{"CtrlCIsAKeyLikeAnyOther", std::string("take 1 key ") + kCtrlC + "\npause 2 key " + kCtrlC, 2, 0x2E03},
        // Typed before the program started: the title takes it at once.
        KeyCase{"TypedBeforeTheStart", std::string("load 0 key ") + kEnter + "\npause 2 key " + kSpace, 2, 0x3920},
        // A Ctrl-C typed before the start is the title's key, whatever DOS checks.
        KeyCase{"CtrlCTypedBeforeTheStartWithBreakOn", kBreakOn + "load 0 key " + kCtrlC + "\npause 2 key " + kSpace, 2,
                0x3920},
        // Ctrl-C as the stop key with BREAK=ON: DOS never sees it, no "^C", still waiting.
        KeyCase{"CtrlCStopsTheRunWithBreakOn", kBreakOn + kStart + "pause 2 key " + kCtrlC, 2, 0x2E03},
        // The word 0000 that a Ctrl-Break at the DOS prompt leaves is no key: the title waits on.
        KeyCase{"BreakWordLeftBeforeTheStart", "load 0 key 0000\n" + kStart + "pause 2 key " + kSpace, 2, 0x3920},
        // A screen of 50 rows is made 25 at the start: the goodbye stands on 25.
        KeyCase{"On50Lines", "load 0 lines50\n" + kStart + "pause 1 key " + kSpace, 1, 0x3920}),
    [](const auto& info) { return std::string(info.param.name); });
// On SeaBIOS, the keys pressed on its keyboard, one block on its timer.
INSTANTIATE_TEST_SUITE_P(SeaBios, KeyEndsTheRun,
                         testing::Values(KeyCase{"DuringBlock1", kStart + "pause 1 key " + kSpace, 1, 0x3920},
                                         KeyCase{"On50Lines", "load 0 lines50\n" + kStart + "pause 1 key " + kSpace, 1,
                                                 0x3920}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Break, given as the BIOS gives it: "^C" and a line end at the cursor
// of the next write statement or key take, and status 255.
struct BreakCase {
  const char* name;
  const char* script;
  int column, row;     // where "^C" is written; 0: after the block's top row
  std::uint8_t color;  // in the current colour; 0: the block's
  int blocks;          // the full blocks left on the screen
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

using CtrlBreak = DosCases<BreakCase>;

TEST_P(CtrlBreak, EndsTheProgramWithStatus255) {
  const BreakCase& c = GetParam();
  RunScript(std::string(c.script) + "\npause 1 dump BLOCK.BIN\nexit 0 dump END.BIN\n" + kSkipPauses);
  EXPECT_EQ(run_.status, 255) << run_.log;
  const dos::Screen end = Dumped("END.BIN");
  int column = c.column, row = c.row, blocks = 0;
  std::uint8_t color = c.color;
  if (column == 0) {
    const dos::Screen block = Dumped("BLOCK.BIN");
    for (int i = 0; i < 2000 && column == 0; ++i) {
      if (static_cast<std::uint8_t>(block.words[i]) != kFullBlock) continue;
      column = i % 80 + 1 + 5;  // after the top row's five cells
      row = i / 80 + 1;
      color = static_cast<std::uint8_t>(block.words[i] >> 8);
    }
  }
  for (int r = 1; r <= 25; ++r)
    for (int cc = 1; cc <= 80; ++cc) blocks += end.Code(cc, r) == kFullBlock;
  EXPECT_EQ(blocks, c.blocks);
  // Counted along the screen, since "^C" wraps past column 80 (a block's top
  // row may end there): the two cells, then the line end after them.
  const int caret = (row - 1) * 80 + column - 1;
  const auto cell = [](int at) { return std::pair{at % 80 + 1, at / 80 + 1}; };
  const auto [caretColumn, caretRow] = cell(caret);
  const auto [cColumn, cRow] = cell(caret + 1);
  EXPECT_EQ(end.Code(caretColumn, caretRow), '^');
  EXPECT_EQ(end.Code(cColumn, cRow), 'C');
  EXPECT_EQ(end.Attribute(caretColumn, caretRow), color);
  EXPECT_EQ(end.Attribute(cColumn, cRow), color);
  EXPECT_EQ(end.column, 1);
  EXPECT_EQ(end.row, cell(caret + 2).second + 1);
  ExpectVectorsGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Dos, CtrlBreak,
                         testing::Values(BreakCase{"AtTheTitle", "take 1 break", 53, 21, 13, 8},
                                         // The erase's first row is drawn, then "^C" after it, in the block's colour.
                                         BreakCase{"DuringAPause", "take 1 key 1C0D\npause 1 break", 0, 0, 0, 10},
                                         // The goodbye line is drawn, then "^C" on row 2, in yellow.
                                         BreakCase{"BetweenBlocks", "take 1 key 1C0D\ntest 2 break", 1, 2, 14, 0}),
                         [](const auto& info) { return std::string(info.param.name); });
// On SeaBIOS, Ctrl+Break pressed on its keyboard (E0 46 E0 C6), which its
// keyboard interrupt makes the word 0000 and a call of int 1Bh.
INSTANTIATE_TEST_SUITE_P(SeaBios, CtrlBreak,
                         testing::Values(BreakCase{"AtTheTitle", "take 1 break", 53, 21, 13, 8},
                                         BreakCase{"DuringAPause", "take 1 key 1C0D\npause 1 break", 0, 0, 0, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen the console starts on, filled with one cell word.
struct Fill {
  const char* name;
  std::uint16_t word;  // the attribute, then the glyph
};

void PrintTo(const Fill& c, std::ostream* os) { *os << c.name; }

using ConsoleStart = DosCases<Fill>;

// The console alone: a start clears nothing and writes only the cells drawn
// (old text stays, not only blanks that look alike), the glyph written takes
// the background found, and each code 7 rings the BIOS's bell once.
TEST_P(ConsoleStart, KeepsTheScreenAndRingsEachBell) {
  const std::uint16_t word = GetParam().word;
  char fill[40];
  std::snprintf(fill, sizeof fill, "load 0 fill %04X\n", word);
  RunScript(std::string(fill) + "exit 0 dump END.BIN\n", 30, QUORVANTELIS_DOS_PROBE);
  EXPECT_EQ(run_.status, 0) << run_.log;
  const dos::Screen end = Dumped("END.BIN");
  int changed = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) changed += !(c == 5 && r == 5) && end.words[(r - 1) * 80 + c - 1] != word;
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(end.Code(5, 5), 'A');
  EXPECT_EQ(end.Attribute(5, 5), (word >> 8 & 0x70) | 0x0C);
  EXPECT_EQ(end.column, 6);
  EXPECT_EQ(end.row, 5);
  const std::vector<std::uint16_t> calls = run_.Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[5], 4) << "bells";
}

INSTANTIATE_TEST_SUITE_P(Dos, ConsoleStart,
                         testing::Values(Fill{"BlanksInWhiteOnBlue", 0x1F20}, Fill{"OldTextInWhiteOnBlue", 0x1F41},
                                         Fill{"OldTextInLightGray", 0x0741}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(SeaBios, ConsoleStart, testing::Values(Fill{"OldTextInWhiteOnBlue", 0x1F41}),
                         [](const auto& info) { return std::string(info.param.name); });

using ConsoleClear = DosCases<Fill>;

// The console alone: a clear in light gray, which is what a fresh model
// holds, blanks a screen of old text, on the background found at the start;
// also old text in the clear's own colours, which the model never differs from.
// At the end the blanks are given back in the start's colours, blink off.
TEST_P(ConsoleClear, BlanksTheOldScreen) {
  const std::uint16_t word = GetParam().word;
  char fill[40];
  std::snprintf(fill, sizeof fill, "load 0 fill %04X\n", word);
  RunScript(std::string(fill) + "exit 0 dump END.BIN\n", 30, QUORVANTELIS_DOS_PROBE, "clear");
  EXPECT_EQ(run_.status, 0) << run_.log;
  const dos::Screen end = Dumped("END.BIN");
  const std::uint16_t blank = static_cast<std::uint16_t>((word & 0x7F00) | 0x0020);
  int changed = 0;
  for (std::uint16_t cell : end.words) changed += cell != blank;
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(end.column, 1);
  EXPECT_EQ(end.row, 1);
}

INSTANTIATE_TEST_SUITE_P(Dos, ConsoleClear,
                         testing::Values(Fill{"OldTextInYellowOnBlue", 0x1E41}, Fill{"OldTextInLightGray", 0x0741}),
                         [](const auto& info) { return std::string(info.param.name); });

// The blink mode found at the start, as the VGA has it, is given back at the
// exit, by a key or by Ctrl-Break, also where the BIOS's copy of it (40:65)
// says the other, as SeaBIOS's leaves it.
struct BlinkCase {
  const char* name;
  bool blinkAtStart;
  const char* copy;  // the BIOS's copy set apart from the hardware; "": kept
  const char* ending;
  int status;
};

void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.name; }

using BlinkMode = DosCases<BlinkCase>;

TEST_P(BlinkMode, IsGivenBackAtTheExit) {
  const BlinkCase& c = GetParam();
  RunScript(std::string("load 0 blink ") + (c.blinkAtStart ? "1" : "0") + "\n" + c.copy + kStart + c.ending +
            "\ntake 1 dump TITLE.BIN\nexit 0 dump END.BIN\n" + kSkipPauses);
  EXPECT_EQ(run_.status, c.status) << run_.log;
  EXPECT_TRUE(Dumped("TITLE.BIN").blinkMode) << "the title blinks";
  EXPECT_EQ(Dumped("END.BIN").blinkMode, c.blinkAtStart);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, BlinkMode,
    testing::Values(BlinkCase{"BrightBackgroundsByAKey", false, "", "pause 1 key 3920", 0},
                    BlinkCase{"BrightBackgroundsByCtrlBreak", false, "", "pause 1 break", 255},
                    BlinkCase{"BlinkByAKey", true, "", "pause 1 key 3920", 0},
                    BlinkCase{"BlinkByCtrlBreak", true, "", "pause 1 break", 255},
                    BlinkCase{"BlinkWhereTheBiosCopySaysBright", true, "load 0 blinkcopy 0\n", "pause 1 key 3920", 0},
                    BlinkCase{"BrightWhereTheBiosCopySaysBlink", false, "load 0 blinkcopy 1\n", "pause 1 key 3920", 0}),
    [](const auto& info) { return std::string(info.param.name); });
// On SeaBIOS the BIOS's copy says bright backgrounds after every mode set.
INSTANTIATE_TEST_SUITE_P(SeaBios, BlinkMode,
                         testing::Values(BlinkCase{"BrightBackgroundsByAKey", false, "", "pause 1 key 3920", 0},
                                         BlinkCase{"BrightBackgroundsByCtrlBreak", false, "", "pause 1 break", 255},
                                         BlinkCase{"BlinkByAKey", true, "", "pause 1 key 3920", 0},
                                         BlinkCase{"BlinkByCtrlBreak", true, "", "pause 1 break", 255}),
                         [](const auto& info) { return std::string(info.param.name); });

// After the program DOS writes on (the batch file's echo, the loader's
// message, as DOS's prompt would) from the cursor the program left, in the
// colours of the cells there: those the program found at its start, not
// those of its last block. Nothing else of the screen the program left changes.
struct NextCase {
  const char* name;
  const char* start;   // the screen the program starts on
  const char* ending;  // by a key or Ctrl-Break
  std::uint8_t attribute;
  int row;  // where DOS writes, from column 1
  int status;
};

void PrintTo(const NextCase& c, std::ostream* os) { *os << c.name; }

using DosWritesOn = DosCases<NextCase>;

TEST_P(DosWritesOn, InTheColoursFoundAtTheStart) {
  const NextCase& c = GetParam();
  RunScript(std::string(c.start) + c.ending + "\nexit 0 dump END.BIN\n" + kSkipPauses);
  EXPECT_EQ(run_.status, c.status) << run_.log;
  const dos::Screen end = Dumped("END.BIN"), later = Dumped("LATER.BIN");
  const std::string text = dos::kDosWrites;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int column = static_cast<int>(i) + 1;
    EXPECT_EQ(later.Code(column, c.row), text[i]) << column;
    EXPECT_EQ(later.Attribute(column, c.row), c.attribute) << column << " (the start's colours)";
  }
  int changed = 0;
  for (int r = 1; r <= 25; ++r)
    for (int col = 1; col <= 80; ++col)
      changed += !(r == c.row && col <= static_cast<int>(text.size())) &&
                 later.words[(r - 1) * 80 + col - 1] != end.words[(r - 1) * 80 + col - 1];
  EXPECT_EQ(changed, 0) << "cells DOS did not write on";
  EXPECT_EQ(later.column, 1);
  EXPECT_EQ(later.row, c.row + 1);
  if (c.status == 0) {
    EXPECT_EQ(pc::Differences(end.words, "goodbye", c.attribute >> 4), "");
  }
}

const NextCase kNextCases[] = {
    {"OnBlackByAKey", "", "take 1 key 1C0D\npause 1 key 3920", 0x07, 4, 0},
    {"OnBlueByAKey", "load 0 paint 17\n", "take 1 key 1C0D\npause 1 key 3920", 0x17, 4, 0},
    {"YellowOnRedByAKey", "load 0 paint 4E\n", "take 1 key 1C0D\npause 2 key 3920", 0x4E, 4, 0},
};
INSTANTIATE_TEST_SUITE_P(Dos, DosWritesOn,
                         testing::Values(kNextCases[0], kNextCases[1], kNextCases[2],
                                         // The goodbye line, then "^C" and a line end on row 2.
                                         NextCase{"OnBlueByCtrlBreakBetweenBlocks", "load 0 paint 17\n",
                                                  "take 1 key 1C0D\ntest 2 break", 0x17, 3, 255}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(SeaBios, DosWritesOn, testing::ValuesIn(kNextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long run with the waits skipped: block n asks the BIOS to wait
// max(100, 2500 - 100 * (n / 10)) ms, less the moment since the pause began;
// every block is a 5 x 3 rectangle in columns 1 to 79 and rows 1 to 24, in a
// colour 1 to 15, and they are not all at one place or in one colour.
TEST_F(DosProgram, LongRun) {
  constexpr int kBlocks = 250;
  RunScript(std::string("take 1 key ") + kEnter + "\npause " + std::to_string(kBlocks) + " key " + kSpace +
                "\npause * blocks\n" + kSkipPauses,
            60);
  EXPECT_EQ(run_.status, 0) << run_.log;
  const std::vector<std::uint32_t> pauses = run_.Pauses();
  ASSERT_EQ(pauses.size(), std::size_t{kBlocks});
  for (int n = 1; n <= kBlocks; ++n) {
    const double want = std::max(100, 2500 - 100 * (n / 10)) * 1000.0;
    EXPECT_LE(pauses[n - 1], want) << "block " << n;
    EXPECT_GT(pauses[n - 1], want - 1000) << "block " << n;
  }
  const std::vector<dos::Blocks> blocks = run_.BlocksAtEachPause();
  ASSERT_EQ(blocks.size(), std::size_t{kBlocks});
  std::set<int> columns, rows, colors;
  for (const dos::Blocks& b : blocks) {
    SCOPED_TRACE("block at " + std::to_string(b.left) + "," + std::to_string(b.top));
    EXPECT_EQ(b.count, 15);
    EXPECT_EQ(b.right - b.left, 4);
    EXPECT_EQ(b.bottom - b.top, 2);
    EXPECT_GE(b.left, 1);
    EXPECT_LE(b.right, 79);
    EXPECT_GE(b.top, 1);
    EXPECT_LE(b.bottom, 24);
    EXPECT_GE(b.attribute, 1);
    EXPECT_LE(b.attribute, 15);
    columns.insert(b.left);
    rows.insert(b.top);
    colors.insert(b.attribute);
  }
  // 250 draws leave few of the 75 columns, 22 rows and 15 colours out.
  EXPECT_GT(columns.size(), 50u);
  EXPECT_GT(rows.size(), 18u);
  EXPECT_EQ(colors.size(), 15u);
}

// One real pause, not skipped: by the PC's timer it lasts at least the
// 2500 ms asked and at most one tick of the timer more, also where the BIOS
// has no wait hook and where midnight comes in the middle; the real clock agrees.
struct PauseCase {
  const char* name;
  const char* bios;  // what the BIOS does with the wait hook, or the time of day
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

using RealPause = DosCases<PauseCase>;

TEST_P(RealPause, IsNeverShorterThanAsked) {
  RunScript(std::string("take 1 key ") + kEnter + "\npause 1 dump BEFORE.BIN\npause 1 key " + kSpace +
            "\ntest 2 dump AFTER.BIN\n" + GetParam().bios);
  EXPECT_EQ(run_.status, 0) << run_.log;
  const dos::Screen before = Dumped("BEFORE.BIN"), after = Dumped("AFTER.BIN");
  const bool overMidnight = after.ticks < before.ticks;
  EXPECT_EQ(overMidnight, std::string(GetParam().name) == "OverMidnight");
  const double timerMs = after.Ms() - before.Ms() + (overMidnight ? dos::TimerMs(kTicksPerDay, 0) : 0);
  EXPECT_GE(timerMs, 2500 - kHelperLateMs);
  EXPECT_LE(timerMs, 2500 + kTickMs);
  // The host's clock: when dosbox wrote the two files, as the kernel stamps
  // them, with its coarse clock (a few ms a step).
  const double realMs = run_.WrittenAtMs("AFTER.BIN") - run_.WrittenAtMs("BEFORE.BIN");
  EXPECT_GE(realMs, 2490);
  RecordProperty("timer_ms", std::to_string(timerMs));
  RecordProperty("real_ms", std::to_string(realMs));
}

INSTANTIATE_TEST_SUITE_P(Dos, RealPause,
                         testing::Values(PauseCase{"AsPlayed", ""}, PauseCase{"NoWaitHook", "pause 1 refuse\n"},
                                         // The tick count set 32 ticks (1.76 s) before midnight at the title.
                                         PauseCase{"OverMidnight", "take 1 midnight 20\n"}),
                         [](const auto& info) { return std::string(info.param.name); });
// On SeaBIOS's timer: its tick count, its timer chip, no wait hook of its own.
INSTANTIATE_TEST_SUITE_P(SeaBios, RealPause,
                         testing::Values(PauseCase{"AsPlayed", ""}, PauseCase{"OverMidnight", "take 1 midnight 20\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a processor older than a 386 (a test build that takes every one for
// such) the program says so and ends with status 1, before it draws anything.
TEST_F(DosProgram, SaysSoOnAProcessorOlderThanA386) {
  RunScript("exit 0 dump END.BIN\n", 30, QUORVANTELIS_DOS_OLD_CPU);
  EXPECT_EQ(run_.status, 1) << run_.log;
  const dos::Screen end = Dumped("END.BIN");
  std::string text;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(end.Code(c, r));
  EXPECT_NE(text.find("This program needs a 386 or later."), std::string::npos) << text;
  EXPECT_EQ(run_.Calls().at(5), 0) << "bells";
}

// Without a maths coprocessor the program says so and ends with status 1,
// before it draws anything.
TEST_F(DosProgram, SaysSoWithoutACoprocessor) {
  RunScript("load 0 nofpu\nexit 0 dump END.BIN\n");
  EXPECT_EQ(run_.status, 1) << run_.log;
  const dos::Screen end = Dumped("END.BIN");
  std::string text;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(end.Code(c, r));
  EXPECT_NE(text.find("needs a maths coprocessor"), std::string::npos);
  EXPECT_EQ(text.find("PRESS ANY KEY"), std::string::npos);
  EXPECT_TRUE(run_.Pauses().empty());
}

// The game as played, on the real clock: no wait skipped, a key after block
// 55, some two minutes. Every pause, on the PC's timer from the program's
// word before it to the key test after the block's erase, lasts at least what
// was asked and at most one tick more; dosbox says nothing of illegal reads
// or writes; the run ends after block 55 with the goodbye.
TEST(DosRealClock, TwoMinutesAsPlayed) {
  std::string why;
  if (!dos::CanRun(&why)) GTEST_SKIP() << "no DOS run here (" << why << "): make dos-deps";
  constexpr std::size_t kBlocks = 55;  // 124.5 s of pauses
  const dos::Run run = dos::RunProgram(std::string("take 1 key ") + kEnter + "\npause " + std::to_string(kBlocks) +
                                           " key " + kSpace + "\nexit 0 dump END.BIN\n",
                                       240);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_GE(run.seconds, 120);
  EXPECT_EQ(run.log.find("Illegal"), std::string::npos) << run.log.substr(0, 2000);
  const std::vector<std::uint32_t> asked = run.Pauses();
  const std::vector<dos::TimedPause> times = run.Times();
  ASSERT_EQ(asked.size(), kBlocks);
  ASSERT_EQ(times.size(), kBlocks);
  double longest = 0, shortest = 1e9;
  for (std::size_t n = 1; n <= kBlocks; ++n) {
    const double want = std::max(100, 2500 - 100 * static_cast<int>(n / 10));
    EXPECT_LE(asked[n - 1], want * 1000) << "block " << n;
    EXPECT_GT(asked[n - 1], want * 1000 - 1000) << "block " << n;
    double took = times[n - 1].endMs - times[n - 1].startMs;
    if (took < 0) took += dos::TimerMs(kTicksPerDay, 0);  // midnight
    const double over = took - asked[n - 1] / 1000.0;
    EXPECT_GE(over, -kHelperLateMs) << "block " << n << " took " << took << " ms";
    EXPECT_LE(over, kTickMs) << "block " << n << " took " << took << " ms";
    longest = std::max(longest, over);
    shortest = std::min(shortest, over);
  }
  const auto end = run.Dump("END.BIN");
  ASSERT_TRUE(end.has_value()) << run.log;
  EXPECT_EQ(pc::Differences(end->words, "goodbye"), "");
  EXPECT_EQ(end->waitingKey, 0x3920);
  RecordProperty("least_over_ms", std::to_string(shortest));
  RecordProperty("most_over_ms", std::to_string(longest));
  std::printf("each pause over what was asked, on the PC's timer: %.3f to %.3f ms\n", shortest, longest);
  if (!HasFailure()) run.Remove();
}

}  // namespace
