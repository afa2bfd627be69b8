// The real program on the real Linux console (Debian's kernel in QEMU, its
// VGA text console on tty1, TERM=linux), seen in the PC's text memory: the
// title, a run's blocks, the goodbye and the interrupt key, cell by cell
// against the pictures the DOS build draws, colours and blink included.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/posix/linux_console/linux_vm.h"
#include "tests/support/pc_golden.h"

namespace {

using namespace std::chrono_literals;
using linuxvm::Cursor;
using linuxvm::Machine;
using linuxvm::Screen;
using linuxvm::WaitFor;

constexpr std::uint8_t kFullBlock = 219;
// A kernel and the program's start under TCG, on a machine busy with other suites.
constexpr auto kBoot = 300s;
constexpr auto kWhile = 120s;
// Blocks watched for a dark one after a bright one: of so many random
// colours, all of them bright after the first bright one by chance is
// about 8 (8/15)^30, some 5e-8.
constexpr std::size_t kMostBlocks = 30;

class LinuxConsole : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!linuxvm::CanRun(&why))
      GTEST_SKIP() << "no Linux console here (" << why << "): tools/install-linux-console-deps";
    vm_.emplace(QUORVANTELIS_BINARY);
  }
  void TearDown() override {
    if (!HasFailure() || !vm_) return;
    vm_->Keep();
    std::printf("the machine %s\n", vm_->Log().c_str());
  }

  // The screen once it shows the picture's glyphs (its colours are drawn with them).
  Screen WhenGlyphsAre(const pc::Golden& golden, std::chrono::seconds timeout) {
    Screen screen;
    const bool shown = WaitFor(
        [&] {
          screen = vm_->Read();
          if (screen.words.size() != 2000) return false;
          for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
              if (console::GlyphUtf8(screen.Code(c, r)) != golden.glyph[r - 1][c - 1]) return false;
          return true;
        },
        timeout, 200ms);
    EXPECT_TRUE(shown) << "never shown; the screen's last cells: " << pc::Differences(screen.words, golden);
    return screen;
  }

  void ExpectCursor(Cursor want, bool afterExit) {
    std::optional<Cursor> last;
    EXPECT_TRUE(WaitFor([&] { return (last = vm_->LastCursor(afterExit)) == want; }, kWhile))
        << "cursor at " << (last ? std::to_string(last->column) + "," + std::to_string(last->row) : "?") << ", not "
        << want.column << "," << want.row;
  }

  int StatusAtTheEnd() {
    std::optional<int> status;
    EXPECT_TRUE(WaitFor([&] { return (status = vm_->Status()).has_value(); }, kWhile)) << "no exit status";
    return status.value_or(-1);
  }

  std::optional<Machine> vm_;
};

// A block as the screen shows it during its pause: 15 full blocks in one
// attribute, a 5 x 3 rectangle.
struct Block {
  int left = 0, top = 0;
  std::uint8_t attribute = 0;
  bool operator==(const Block&) const = default;
  bool Covers(int c, int r) const { return c >= left && c < left + 5 && r >= top && r < top + 3; }
};

// The block on the screen; none while one is drawn or erased.
std::optional<Block> BlockOn(const Screen& screen) {
  std::optional<Block> block;
  int cells = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (screen.Code(c, r) != kFullBlock) continue;
      if (++cells == 1) block = Block{c, r, screen.Attribute(c, r)};
      if (!block->Covers(c, r) || screen.Attribute(c, r) != block->attribute) return std::nullopt;
    }
  }
  if (cells != 15) return std::nullopt;
  return block;
}

bool Bright(const Block& block) { return (block.attribute & 8) != 0; }

TEST_F(LinuxConsole, TitleBlocksAndGoodbyeInThePcsColours) {
  const pc::Golden title = pc::LoadGolden("title");
  const Screen shown = WhenGlyphsAre(title, kBoot);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(pc::Differences(shown.words, title), "") << "the title";
  ExpectCursor({53, 21}, false);

  // The run: each block where it is drawn on the stop prompt's screen, until
  // a dark one has followed a bright one (which needs the bold ended).
  ASSERT_TRUE(vm_->SendKeys({"ret"}));
  const pc::Golden prompt = pc::LoadGolden("stop_prompt");
  std::vector<Block> blocks;
  std::string colours;
  bool brightSeen = false, darkAfterBright = false;
  WaitFor(
      [&] {
        const Screen screen = vm_->Read();
        const std::optional<Block> block = screen.words.size() == 2000 ? BlockOn(screen) : std::nullopt;
        if (!block || (!blocks.empty() && blocks.back() == *block)) return false;
        blocks.push_back(*block);
        colours += " " + std::to_string(block->attribute);
        EXPECT_GE(block->attribute, 1) << "black on black";
        EXPECT_LE(block->attribute, 15) << "on black, not blinking";
        EXPECT_EQ(pc::Differences(screen.words, prompt, 0, [&](int c, int r) { return block->Covers(c, r); }), "")
            << "beside the block at " << block->left << "," << block->top;
        darkAfterBright = darkAfterBright || (brightSeen && !Bright(*block));
        brightSeen = brightSeen || Bright(*block);
        return darkAfterBright || blocks.size() >= kMostBlocks;
      },
      kMostBlocks * 10s, 100ms);
  EXPECT_TRUE(darkAfterBright) << "no dark block after a bright one; the blocks' attributes:" << colours;

  ASSERT_TRUE(vm_->SendKeys({"spc"}));
  EXPECT_EQ(StatusAtTheEnd(), 0);
  const Screen end = vm_->Read();
  EXPECT_EQ(pc::Differences(end.words, "goodbye"), "") << "the goodbye";
  ExpectCursor({1, 4}, true);
  // Whatever writes on the console next does so from the cursor in the
  // colours of the cells there: the start's, light gray on black.
  int otherColours = 0;
  for (std::size_t i = 3 * 80; i < end.words.size(); ++i) otherColours += (end.words[i] >> 8) != 0x07;
  EXPECT_EQ(otherColours, 0) << "cells from the cursor on not in light gray on black";
}

TEST_F(LinuxConsole, InterruptKeyAtTheTitle) {
  const pc::Golden title = pc::LoadGolden("title");
  WhenGlyphsAre(title, kBoot);
  ASSERT_FALSE(HasFailure());
  ExpectCursor({53, 21}, false);
  // Ctrl-\ is the interrupt key on a terminal: the tty's quit signal.
  ASSERT_TRUE(vm_->SendKeys({"ctrl", "backslash"}));
  EXPECT_EQ(StatusAtTheEnd(), 255);
  const Screen end = vm_->Read();
  ASSERT_EQ(end.words.size(), 2000u);
  // "^C" at the cursor in the prompt's light magenta, the line end after it;
  // the rest is the title as it was.
  EXPECT_EQ(pc::Differences(end.words, title, 0, [](int c, int r) { return r == 21 && (c == 53 || c == 54); }), "");
  EXPECT_EQ(end.Code(53, 21), '^');
  EXPECT_EQ(end.Code(54, 21), 'C');
  EXPECT_EQ(end.Attribute(53, 21), 0x0D);
  EXPECT_EQ(end.Attribute(54, 21), 0x0D);
  ExpectCursor({1, 22}, true);
}

}  // namespace
