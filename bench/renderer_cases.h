// The renderer's own cost, in Google Benchmark: nanoseconds per write
// statement for a block row, and for the whole title screen. The cases
// register themselves; renderer_bench runs them alone, bench_table within its
// table.
#pragma once

namespace bench {

struct RendererCost {
  double blockRowNs = 0;        // per statement: a row of a block drawn or erased
  double titleStatementNs = 0;  // per statement of the title screen
  double titleNs = 0;           // the whole title screen
};

// Runs the cases, each for about minSeconds.
RendererCost MeasureRenderer(double minSeconds);

}  // namespace bench
