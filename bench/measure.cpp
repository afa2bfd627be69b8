/*
 * Measures our program and the peer under both refresh policies, and gathers a set of figures for
 * each. The CPU-heavy jobs run in sequence on the calling thread; the waits then run on threads
 * that each write to a separate part. Parts are merged only after all threads are joined, so no
 * lock is needed.
 */
#include "bench/measure.h"

#include <functional>
#include <thread>

#include "bench/jobs.h"

namespace bench {

PtyResults MeasureInPty(const Programs& programs, const PtyPlan& plan) {
  struct Side {
    std::vector<std::string> driver;   // the driver on this side's console
    std::vector<std::string> program;  // what a user would run
    std::function<void(PtyFigures&)> run;
    PtyFigures figures;
  };
  const std::vector<std::string> statement = {programs.peer, "statement"}, draw = {programs.peer, "draw"},
                                 drawDefault = {programs.peer, "draw", "--default-background"};
  auto with = [](std::vector<std::string> argv, const char* more) {
    argv.push_back(more);
    return argv;
  };
  // The order matters: the results at the end take side 0 as ours, 1 as the peer per statement and
  // 2 as the peer per draw.
  std::vector<Side> sides = {
      {{programs.probe}, {programs.ours}, [&](PtyFigures& f) { OursRun(programs, plan, f); }, {}},
      {statement, with(statement, "run"), [&](PtyFigures& f) { PeerRun(programs, statement, plan, f); }, {}},
      {draw, with(draw, "run"), [&](PtyFigures& f) { PeerRun(programs, draw, plan, f); }, {}},
  };

  // First what keeps a CPU busy, one at a time.
  for (Side& side : sides) Blocks(programs, side.driver, plan, side.figures);
  PtyResults results;
  // Sized before pointers to its elements go into started; growing it afterwards could leave them
  // dangling. The same holds for sides.
  results.oursVariants.resize(programs.oursVariants.size());
  // Parallel to started: the program at index i has its first-byte times put into the figures at
  // index i.
  std::vector<std::vector<std::string>> starting;
  std::vector<PtyFigures*> started;
  for (Side& side : sides) {
    starting.push_back(side.program);
    started.push_back(&side.figures);
  }
  for (std::size_t i = 0; i < programs.oursVariants.size(); ++i) {
    starting.push_back({programs.oursVariants[i]});
    started.push_back(&results.oursVariants[i]);
  }
  FirstBytes(programs, starting, plan.firstByteRuns, started);
  PtyPlan once = plan;
  once.blockRuns = 1;
  // Zero makes PeerRun skip the key wait, which would only add time here.
  once.waitMs = 0;
  Blocks(programs, drawDefault, once, results.peerDrawDefaultBackground);
  PeerRun(programs, drawDefault, once, results.peerDrawDefaultBackground);

  // Then the waits, all at once, since they hardly use a CPU; each job fills
  // figures of its own, merged into its side's when all are done.
  constexpr std::size_t kJobs = 4;
  // Three sides with four jobs make 12 parts; side 1 owns parts 4 to 7.
  std::vector<PtyFigures> parts(sides.size() * kJobs);
  std::vector<std::thread> jobs;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const Side* side = &sides[i];
    PtyFigures* part = &parts[kJobs * i];
    jobs.emplace_back([side, part] { side->run(part[0]); });
    jobs.emplace_back(
        [&, side, part] { Pauses(programs, side->driver, 100, plan.pauses100, part[1].overshootMs100, part[1]); });
    jobs.emplace_back(
        [&, side, part] { Pauses(programs, side->driver, 2500, plan.pauses2500, part[2].overshootMs2500, part[2]); });
    jobs.emplace_back([&, side, part] { Idle(programs, side->driver, plan.waitMs, part[3]); });
  }
  for (std::thread& job : jobs) job.join();
  // Part 5 goes to side 5 / 4 = 1. Figures a job did not measure are still negative and Merge
  // skips them, so the block figures from the first phase survive.
  for (std::size_t i = 0; i < parts.size(); ++i) Merge(sides[i / kJobs].figures, parts[i]);
  results.ours = sides[0].figures;
  results.peerStatement = sides[1].figures;
  results.peerDraw = sides[2].figures;
  return results;
}

}  // namespace bench
