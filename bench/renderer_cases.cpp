#include "bench/renderer_cases.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_model.h"
#include "console/vt/renderer.h"
#include "screens/title_screen.h"
#include "tests/support/sim_terminal.h"

namespace {

// The renderer alone, with the model it reads: one block row per iteration,
// drawn and then erased at the next, at places that change as in the run.
void BlockRow(benchmark::State& state) {
  console::ScreenModel model;
  console::Renderer renderer;
  renderer.Reset(model);
  model.Clear();
  std::string out;
  renderer.Render(model, {.cleared = true, .clearAttribute = model.CurrentAttribute()}, out);
  std::uint32_t random = 12345;
  std::uint8_t column = 1, row = 1;
  bool draw = true;
  for (auto _ : state) {
    if (draw) {
      random = random * 1664525U + 1013904223U;
      column = static_cast<std::uint8_t>(1 + (random >> 8) % 75);
      row = static_cast<std::uint8_t>(1 + (random >> 16) % 24);
      model.SetColor(static_cast<std::uint8_t>(1 + (random >> 24) % 15));
    }
    model.MoveTo(column, row);
    for (int i = 0; i < 5; ++i) model.Put(draw ? 219 : 0);
    out.clear();
    renderer.Render(model, {}, out);
    benchmark::DoNotOptimize(out.data());
    draw = !draw;
  }
  state.counters["ns_per_statement"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole title screen through the console on the simulated terminal:
// model and renderer, with the bytes handed over and dropped, no system call.
void TitleScreen(benchmark::State& state) {
  sim::SimTerminal terminal;
  terminal.KeepOutput(false);
  int statements = 0;
  for (auto _ : state) {
    const int before = terminal.Writes();
    terminal.Type("x");
    sim::RunOn(terminal, [] {
      ConsoleStart();
      ShowTitleScreen();
    });
    statements = terminal.Writes() - before;
  }
  state.counters["statements"] = statements;
  state.counters["ns_per_statement"] =
      benchmark::Counter(statements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BlockRow)->Unit(benchmark::kNanosecond);
BENCHMARK(TitleScreen)->Unit(benchmark::kMicrosecond);

// Keeps each case's time per iteration, in nanoseconds, and its counters.
class Collect final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      nanos[run.benchmark_name()] = run.GetAdjustedRealTime() * toNs;
      for (const auto& [name, counter] : run.counters) counters[run.benchmark_name() + "/" + name] = counter.value;
    }
  }
  std::map<std::string, double> nanos;
  std::map<std::string, double> counters;
};

}  // namespace

namespace bench {

RendererCost MeasureRenderer(double minSeconds) {
  std::string minTime = "--benchmark_min_time=" + std::to_string(minSeconds);
  std::array<char*, 2> args = {const_cast<char*>("bench_table"), minTime.data()};
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  Collect collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  RendererCost cost;
  cost.blockRowNs = collect.nanos["BlockRow"];
  cost.titleNs = collect.nanos["TitleScreen"];
  const double statements = collect.counters["TitleScreen/statements"];
  cost.titleStatementNs = statements > 0 ? cost.titleNs / statements : 0;
  return cost;
}

}  // namespace bench
