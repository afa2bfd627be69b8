/*
 * Turns the measured figures into the table's rows and the notes printed under it. For each
 * figure, Rows picks the same member from our side and both peers, puts the simulated terminal's
 * value in place of ours for bytes and write calls, and then attaches a goal and whether it was
 * met. Notes holds what has no column: checks of the pseudo-terminal against the simulated one,
 * extra configurations, and the problems the measurements recorded. The two functions don't depend
 * on each other and change none of their arguments.
 */
#include "bench/rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bench/statements.h"

namespace bench {
namespace {

// Takes its own copy because it sorts, and the caller's list must keep its order. An empty list
// gives kNone.
double Median(std::vector<double> values) {
  if (values.empty()) return kNone;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count has no middle element, so the two around the middle are averaged: 1, 2, 4, 10
  // gives (2 + 4) / 2 = 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The empty case comes first because max_element would then return end(), which must not be
// dereferenced.
double Max(const std::vector<double>& values) {
  return values.empty() ? kNone : *std::max_element(values.begin(), values.end());
}

// PtyFigures marks an unmeasured figure with -1, which would pass any "at most" goal as a very
// small number. A measured 0 is kept.
double Or(double value) { return value < 0 ? kNone : value; }

// A row from one figure of each side.
Row Side(const std::string& figure, const std::string& unit, int decimals, const PtyResults& pty,
         double (*pick)(const PtyFigures&)) {
  // pick is a plain function pointer, so the lambdas passed in can't capture anything and must
  // work from the PtyFigures alone.
  Row row;
  row.figure = figure;
  row.unit = unit;
  row.decimals = decimals;
  row.ours = pick(pty.ours);
  row.peerStatement = pick(pty.peerStatement);
  row.peerDraw = pick(pty.peerDraw);
  return row;
}

// Changes the caller's row in place and returns it, so the row has to be a named variable. met is
// worked out by the caller beforehand; a figure of ours that is NaN turns it to false, so a
// missing measurement never counts as a goal reached.
Row& Goal(Row& row, const std::string& goal, bool met) {
  row.goal = goal;
  row.met = !std::isnan(row.ours) && met;
  return row;
}

// Puts the side's name before each problem, as in "peer/draw: no first byte".
void Problems(const std::string& side, const PtyFigures& figures, std::vector<std::string>& notes) {
  for (const std::string& problem : figures.problems) notes.push_back(side + ": " + problem);
}

}  // namespace

// The rows stand in the order they are pushed. Goal texts and the limits in the comparisons are
// written separately, so a changed limit has to be changed in both.
std::vector<Row> Rows(const SimFigures& sim, const RendererCost& renderer, const PtyResults& pty, const PtyPlan& plan) {
  std::vector<Row> rows;
  const std::string blocks = std::to_string(sim.blocks);

  // Bytes and write calls: ours exact on the simulated terminal, the peer's as
  // they reach the pseudo-terminal.
  {
    Row title = Side("title screen", "bytes", 0, pty, [](const PtyFigures& f) { return Or(f.titleBytes); });
    // Must come before the Goal call, whose comparison reads title.ours; the rows below follow the
    // same order.
    title.ours = sim.title.bytes;
    rows.push_back(Goal(title, "≤ " + std::to_string(kTitleBytesGoal) + ", < peer",
                        title.ours <= kTitleBytesGoal && title.ours < title.BetterPeer()));
    Row prompt = Side("stop prompt", "bytes", 0, pty, [](const PtyFigures& f) { return Or(f.promptBytes); });
    prompt.ours = sim.prompt.bytes;
    rows.push_back(Goal(prompt, "≤ 40", prompt.ours <= 40));
    Row goodbye = Side("goodbye screen", "bytes", 0, pty, [](const PtyFigures& f) { return Or(f.goodbyeBytes); });
    goodbye.ours = sim.goodbye.bytes;
    rows.push_back(Goal(goodbye, "≤ 70", goodbye.ours <= 70));
    Row block = Side("block, draw + erase, mean of " + blocks, "bytes", 2, pty,
                     [](const PtyFigures& f) { return Or(f.blockBytes); });
    block.ours = sim.block.bytes;
    rows.push_back(Goal(block, "≤ 110, ≤ 0.8 × peer", block.ours <= 110 && block.Ratio() <= 0.8));
    Row titleWrites =
        Side("title screen", "write calls", 0, pty, [](const PtyFigures& f) { return Or(f.titleWrites); });
    titleWrites.ours = sim.title.writes;
    // Compared exactly, since the goal is one write call per write statement: one call more fails
    // as surely as one fewer.
    rows.push_back(Goal(titleWrites, "= " + std::to_string(kTitleStatements) + " statements",
                        titleWrites.ours == kTitleStatements));
    Row blockWrites = Side("block", "write calls", 2, pty, [](const PtyFigures& f) { return Or(f.blockWrites); });
    blockWrites.ours = sim.block.writes;
    // The comparison uses the unrounded mean, so a single extra call in 10,000 blocks, 0.0001 per
    // block, misses the goal though two decimals don't show it.
    rows.push_back(Goal(blockWrites, "= " + std::to_string(kBlockStatements) + " statements",
                        blockWrites.ours == kBlockStatements));
  }
  // Time and memory: all in pseudo-terminals.
  {
    // From here on our figure stays the one from the pseudo-terminal, measured the same way as the
    // peer's.
    Row cpu = Side("CPU per block, pause 0", "µs", 2, pty, [](const PtyFigures& f) { return Or(f.blockCpuUs); });
    rows.push_back(Goal(cpu, "≤ 0.3 × peer", cpu.Ratio() <= 0.3));
    auto overshoot = [&](const std::string& what, double (*pick)(const PtyFigures&), const std::string& goal,
                         double limit) {
      Row row = Side(what, "ms", 3, pty, pick);
      rows.push_back(Goal(row, goal, row.ours < limit));
    };
    overshoot(
        "pause 100 ms, overshoot median", [](const PtyFigures& f) { return Median(f.overshootMs100); }, "< 0.5", 0.5);
    overshoot(
        "pause 100 ms, overshoot max", [](const PtyFigures& f) { return Max(f.overshootMs100); }, "< 3", 3);
    // With the plan's default of 4 long pauses this averages the middle two; with the single one
    // of --quick, median and maximum are the same value.
    overshoot(
        "pause 2500 ms, overshoot median", [](const PtyFigures& f) { return Median(f.overshootMs2500); }, "< 0.5", 0.5);
    overshoot(
        "pause 2500 ms, overshoot max", [](const PtyFigures& f) { return Max(f.overshootMs2500); }, "< 3", 3);
    // Whole seconds by integer division: 10'000 gives "10 s", and a wait under 1000 ms would read
    // "0 s".
    const std::string waitS = std::to_string(plan.waitMs / 1000) + " s";
    Row pause = Side("CPU in a " + waitS + " pause", "% of a core", 4, pty,
                     [](const PtyFigures& f) { return Or(f.pauseCpuPercent); });
    rows.push_back(Goal(pause, "< 0.1", pause.ours < 0.1));
    Row wait = Side("CPU in a " + waitS + " key wait", "% of a core", 4, pty,
                    [](const PtyFigures& f) { return Or(f.keyWaitCpuPercent); });
    // The figure is already a percentage, so 0.1 over a 10 s wait allows 10 ms of CPU time. With
    // plan.waitMs at 0 the key wait is skipped and the figure becomes kNone.
    rows.push_back(Goal(wait, "< 0.1", wait.ours < 0.1));
    // FirstBytes runs one more round than it is asked for and drops the first. A start that shows
    // no byte adds no value, so the median can rest on fewer values.
    Row start = Side("exec to first byte, median of " + std::to_string(plan.firstByteRuns), "ms", 3, pty,
                     [](const PtyFigures& f) { return Median(f.firstByteMs); });
    rows.push_back(Goal(start, "≤ 0.5 × peer", start.Ratio() <= 0.5));
    Row rss = Side("peak resident memory", "KiB", 0, pty, [](const PtyFigures& f) { return Or(f.peakRssKiB); });
    rows.push_back(Goal(rss, "< peer", rss.ours < rss.BetterPeer()));
  }
  // The renderer's own cost: ours only.
  rows.push_back({"renderer: block row", "ns/statement", renderer.blockRowNs, kNone, kNone, "", {}, 1});
  // There is no peer to compare with, so both peer columns are kNone, and the empty goal leaves
  // the row without a verdict.
  rows.push_back({"renderer: title screen", "ns/statement", renderer.titleStatementNs, kNone, kNone, "", {}, 1});
  // The renderer reports nanoseconds; dividing by 1e3 gives the µs of the unit, so 45,000 ns
  // becomes 45.
  rows.push_back({"renderer: title screen, whole", "µs", renderer.titleNs / 1e3, kNone, kNone, "", {}, 1});
  return rows;
}

std::vector<std::string> Notes(const SimFigures& sim, const SimFigures& linuxConsole, const PtyResults& pty) {
  std::vector<std::string> notes;
  // Our bytes are taken from the simulated terminal; the real program and the
  // probe on a real terminal must show the same.
  // The start's questions come before the title, and go to every terminal.
  if (pty.ours.questionBytes >= 0) {
    // The counts are whole numbers held as doubles; the cast keeps to_string from adding six
    // decimals.
    notes.push_back("ours: before the title, the start's questions to the terminal (not answered here) took " +
                    std::to_string(static_cast<long>(pty.ours.questionBytes)) + " bytes in " +
                    std::to_string(static_cast<long>(pty.ours.questionWrites)) +
                    " write calls, counted apart from the title's");
  }
  {
    // snprintf cuts the text at 159 characters, so a longer wording needs a larger buffer.
    char line[160];
    std::snprintf(line, sizeof line,
                  "ours: on a terminal known not to blink (kitty, alacritty, rxvt-unicode) the console blinks the "
                  "title itself: %.1f bytes a second while it waits",
                  sim.emulatedBlinkBytesPerSecond);
    notes.push_back(line);
  }
  // Exact comparison works here because both sides are whole counts, and OursRun has already taken
  // the start's questions out of the title's. A title that was never measured is still -1 and
  // brings up this note too.
  if (pty.ours.titleBytes != sim.title.bytes || pty.ours.titleWrites != sim.title.writes) {
    notes.push_back("ours: the title screen in the pseudo-terminal took " +
                    std::to_string(static_cast<long>(pty.ours.titleBytes)) + " bytes in " +
                    std::to_string(static_cast<long>(pty.ours.titleWrites)) +
                    " write calls, not as on the simulated one");
  }
  if (pty.ours.blockBytes != sim.block.bytes || pty.ours.blockWrites != sim.block.writes) {
    notes.push_back("ours: the blocks in the pseudo-terminal took " + std::to_string(pty.ours.blockBytes) +
                    " bytes and " + std::to_string(pty.ours.blockWrites) +
                    " write calls per block, not as on the simulated one");
  }
  {
    // Beside the table: ours on the Linux console, the peer on the terminal's
    // own background, and our program linked otherwise.
    char line[400];
    std::snprintf(line, sizeof line,
                  "ours on the Linux console (TERM=linux: a dark colour after a bright one ends the bold): title %.0f, "
                  "prompt %.0f, goodbye %.0f, block %.2f bytes",
                  linuxConsole.title.bytes, linuxConsole.prompt.bytes, linuxConsole.goodbye.bytes,
                  linuxConsole.block.bytes);
    // The note is copied into a string here, which is why the same buffer can be filled again
    // below.
    notes.push_back(line);
    const PtyFigures& plain = pty.peerDrawDefaultBackground;
    // The last four numbers are ours divided by the peer's, so 80 bytes against 100 reads 0.80,
    // and below 1 ours sends less.
    std::snprintf(line, sizeof line,
                  "peer/draw on the terminal's own background (use_default_colors) instead of black: title %.0f, "
                  "prompt %.0f, goodbye %.0f, block %.2f bytes (ours / that: %.2f, %.2f, %.2f, %.2f)",
                  plain.titleBytes, plain.promptBytes, plain.goodbyeBytes, plain.blockBytes,
                  sim.title.bytes / plain.titleBytes, sim.prompt.bytes / plain.promptBytes,
                  sim.goodbye.bytes / plain.goodbyeBytes, sim.block.bytes / plain.blockBytes);
    notes.push_back(line);
    // The quicker of the two peers is the yardstick: with medians of 12 and 10 ms, a variant at 4
    // ms is 0.40 of the peer's.
    const double peerStart = std::min(Median(pty.peerStatement.firstByteMs), Median(pty.peerDraw.firstByteMs));
    // Matched by position with oursVariants, so the order must be that of the list main passes:
    // shared runtime first, static second. The loop's bound of 2 is the length of this array.
    const char* how[] = {"with libstdc++ and libgcc as shared libraries", "linked fully statically"};
    for (std::size_t i = 0; i < pty.oursVariants.size() && i < 2; ++i) {
      const double ms = Median(pty.oursVariants[i].firstByteMs);
      std::snprintf(line, sizeof line, "exec to first byte of our program %s: %.3f ms, %.2f of the peer's", how[i], ms,
                    ms / peerStart);
      notes.push_back(line);
      Problems(std::string("ours ") + how[i], pty.oursVariants[i], notes);
    }
  }
  Problems("ours", pty.ours, notes);
  Problems("peer/draw, own background", pty.peerDrawDefaultBackground, notes);
  Problems("peer/statement", pty.peerStatement, notes);
  Problems("peer/draw", pty.peerDraw, notes);
  // The two parts come from the run with the lowest CPU time. They are read from other counters
  // than that total, so their sum may differ slightly from the table's figure.
  char split[256];
  std::snprintf(
      split, sizeof split,
      "CPU per block, user + system in µs: ours %.2f + %.2f, peer/statement %.2f + %.2f, peer/draw %.2f + %.2f",
      pty.ours.blockUserUs, pty.ours.blockSysUs, pty.peerStatement.blockUserUs, pty.peerStatement.blockSysUs,
      pty.peerDraw.blockUserUs, pty.peerDraw.blockSysUs);
  notes.push_back(split);

  // Times depend on what else the machine does meanwhile.
  if (std::ifstream load("/proc/loadavg"); load) {
    // The first two fields of /proc/loadavg, kept as text so that they print just as the kernel
    // writes them. Where the file can't be opened, the note is left out.
    std::string one, five;
    load >> one >> five;
    notes.push_back("load average " + one + " (1 min), " + five + " (5 min), on " +
                    std::to_string(std::thread::hardware_concurrency()) + " CPUs");
  }
  return notes;
}

}  // namespace bench
