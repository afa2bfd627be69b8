// The measurements that make up MeasureInPty, each on one program in a
// pseudo-terminal of its own. Each fills what it measures into figures and
// notes there what went wrong.
#pragma once

#include <string>
#include <vector>

#include "bench/measure.h"

namespace bench {

// The program itself: title screen bytes and write calls, the key wait's CPU
// time (unless plan.waitMs is 0), one block, peak memory.
void OursRun(const Programs& programs, const PtyPlan& plan, PtyFigures& figures);

// The peer's run (argv: the peer and its options), the same, and the stop
// prompt's and goodbye screen's bytes.
void PeerRun(const Programs& programs, std::vector<std::string> argv, const PtyPlan& plan, PtyFigures& figures);

// plan.blocks blocks at pause 0, plan.blockRuns times, with a driver.
void Blocks(const Programs& programs, std::vector<std::string> argv, const PtyPlan& plan, PtyFigures& figures);

// count pauses of ms with a driver, each one's overshoot in ms into overshoots.
void Pauses(const Programs& programs, std::vector<std::string> argv, int ms, int count, std::vector<double>& overshoots,
            PtyFigures& figures);

// One pause of ms with a driver, its CPU time in percent of a core.
void Idle(const Programs& programs, std::vector<std::string> argv, int ms, PtyFigures& figures);

// Times to the first byte of each program, runs times, taking turns.
void FirstBytes(const Programs& programs, const std::vector<std::vector<std::string>>& argvs, int runs,
                const std::vector<PtyFigures*>& figures);

// Copies into to what from measured.
void Merge(PtyFigures& to, const PtyFigures& from);

}  // namespace bench
