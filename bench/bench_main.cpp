// bench_table [--json FILE] [--quick]: the cost of every screen and every
// block, for our console and for the ncurses peer side by side, as one table.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/renderer_cases.h"
#include "bench/rows.h"
#include "bench/sim_counts.h"
#include "bench/table.h"

// Progress goes to stderr, so a redirected stdout holds just the table, the notes and the name of
// the JSON file. A missed goal shows in the table but leaves the exit status at 0.
int main(int argc, char** argv) {
  std::string json;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    // A --json at the very end has no file name after it, so it fails this test and ends in the
    // usage message.
    if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
      json = argv[++i];
    } else if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      std::fprintf(stderr, "usage: %s [--json FILE] [--quick]\n", argv[0]);
      return 2;
    }
  }
  // --quick: everything, but briefly; the figures are rougher.
  bench::PtyPlan plan;
  // Positional, in PtyPlan's field order: 1000 blocks in 1 run, 5 pauses of 100 ms, 1 of 2500 ms,
  // waits of 1000 ms, 5 first-byte rounds.
  if (quick) plan = {1000, 1, 5, 1, 1000, 5};

  std::fprintf(stderr, "bench: our console on the simulated terminal...\n");
  // The same block count as in the pseudo-terminals: Notes compares the two means for exact
  // equality, and means over different blocks would differ.
  const bench::SimFigures sim = bench::MeasureOnSim(plan.blocks);
  const bench::SimFigures linuxConsole = bench::MeasureOnSim(plan.blocks, {.brightIsBold = true});
  std::fprintf(stderr, "bench: the renderer in Google Benchmark...\n");
  const bench::RendererCost renderer = bench::MeasureRenderer(quick ? 0.05 : 0.5);
  std::fprintf(stderr, "bench: both in pseudo-terminals (about %d s)...\n", quick ? 5 : 25);
  const bench::PtyResults pty = bench::MeasureInPty(
      {QUORVANTELIS_BINARY, BENCH_PROBE, BENCH_PEER, BENCH_TERMINFO, {BENCH_OURS_SHARED_RUNTIME, BENCH_OURS_STATIC}},
      plan);

  const std::vector<bench::Row> rows = bench::Rows(sim, renderer, pty, plan);
  const std::vector<std::string> notes = bench::Notes(sim, linuxConsole, pty);
  std::fputs(bench::TableText(rows).c_str(), stdout);
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (!json.empty()) {
    std::ofstream(json) << bench::TableJson(rows, notes);
    std::printf("written: %s\n", json.c_str());
  }
  return 0;
}
