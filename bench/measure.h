// The figures that need the real terminal: our program and console, and the
// ncurses peer, each in a pseudo-terminal of its own.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Programs {
  std::string ours;      // the program itself
  std::string probe;     // the driver on our console
  std::string peer;      // the driver on ncurses
  std::string terminfo;  // where xterm-256color has no alternate screen
  // The program linked in other ways, timed to its first byte only.
  std::vector<std::string> oursVariants;
};

// One program's figures; negative where not measured.
struct PtyFigures {
  double titleBytes = -1;  // the title screen's own, the start's questions not counted
  double titleWrites = -1;
  double questionBytes = -1;  // ours: the start's questions to the terminal, before the title
  double questionWrites = -1;
  double promptBytes = -1;
  double goodbyeBytes = -1;
  double blockBytes = -1;  // draw and erase, the mean over the blocks
  double blockWrites = -1;
  double blockCpuUs = -1;   // user + system, the best of a few runs
  double blockUserUs = -1;  // of that run
  double blockSysUs = -1;
  std::vector<double> overshootMs100;
  std::vector<double> overshootMs2500;
  double pauseCpuPercent = -1;    // of one core, over a 10 s pause
  double keyWaitCpuPercent = -1;  // of one core, over a 10 s key wait
  std::vector<double> firstByteMs;
  double peakRssKiB = -1;
  std::vector<std::string> problems;  // what went wrong, for the report
};

struct PtyResults {
  PtyFigures ours;
  PtyFigures peerStatement;  // refreshing at every write statement
  PtyFigures peerDraw;       // refreshing once per draw and once per erase
  // The latter on the terminal's own background instead of black: bytes only.
  PtyFigures peerDrawDefaultBackground;
  std::vector<PtyFigures> oursVariants;  // first bytes only, as in Programs
};

struct PtyPlan {
  int blocks = 10'000;
  int blockRuns = 3;
  int pauses100 = 50;
  int pauses2500 = 4;
  int waitMs = 10'000;
  int firstByteRuns = 40;
};

PtyResults MeasureInPty(const Programs& programs, const PtyPlan& plan);

}  // namespace bench
