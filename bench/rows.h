// The table's rows and notes, with the goals each figure is held to.
#pragma once

#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/renderer_cases.h"
#include "bench/sim_counts.h"
#include "bench/table.h"

namespace bench {

std::vector<Row> Rows(const SimFigures& sim, const RendererCost& renderer, const PtyResults& pty, const PtyPlan& plan);

// What the table leaves out: checks that failed, what went wrong, the peer
// on the terminal's own background, our program linked statically, the load.
// linuxConsole: our figures on the Linux console, whose bright foregrounds are bold.
std::vector<std::string> Notes(const SimFigures& sim, const SimFigures& linuxConsole, const PtyResults& pty);

}  // namespace bench
