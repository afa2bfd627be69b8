// The byte and write-call goals, on the simulated terminal where they are
// exact: a change to the renderer that costs bytes shows here, not only in
// the bench's table.
#include <gtest/gtest.h>

#include "bench/sim_counts.h"
#include "bench/statements.h"

namespace {

TEST(BenchGoals, ScreensAndBlocksStayWithinTheirBytes) {
  const bench::SimFigures figures = bench::MeasureOnSim(10'000);
  ASSERT_EQ(figures.blocks, 10'000);
  EXPECT_LE(figures.title.bytes, bench::kTitleBytesGoal);
  EXPECT_LE(figures.prompt.bytes, 40);
  EXPECT_LE(figures.goodbye.bytes, 70);
  EXPECT_LE(figures.block.bytes, 110) << "draw and erase, the mean of 10,000 blocks";
}

TEST(BenchGoals, OnTheLinuxConsoleEndingTheBoldCostsLittle) {
  const bench::SimFigures figures = bench::MeasureOnSim(10'000, {.brightIsBold = true});
  // The red pillars after the yellow frames, the green line after the magenta prompt: three bytes each.
  EXPECT_LE(figures.title.bytes, bench::kTitleBytesGoal + 6);
  EXPECT_LE(figures.block.bytes, 110) << "draw and erase, the mean of 10,000 blocks";
}

TEST(BenchGoals, OneWriteCallPerWriteStatement) {
  const bench::SimFigures figures = bench::MeasureOnSim(1000);
  EXPECT_EQ(figures.title.writes, bench::kTitleStatements);
  EXPECT_EQ(figures.prompt.writes, 1);
  EXPECT_EQ(figures.goodbye.writes, 3);
  EXPECT_EQ(figures.block.writes, bench::kBlockStatements);
}

}  // namespace
