// Our console's bytes and write calls, exact, on the simulated terminal: the
// screens and the blocks as the program draws them, through the console.
#pragma once

#include <cstddef>

#include "console/vt/renderer.h"

namespace bench {

struct Cost {
  double bytes = 0;
  double writes = 0;
};

struct SimFigures {
  Cost title;
  Cost prompt;
  Cost goodbye;
  Cost block;  // draw and erase, the mean over the blocks
  int blocks = 0;
  // On a terminal that shows no blink, the console blinks the title's glyphs
  // itself: what that sends while the title waits, per second.
  double emulatedBlinkBytesPerSecond = 0;
};

// The title screen, the stop prompt, blocks of the bench's seed at pause 0,
// then the goodbye screen, in one run of the console, on a terminal with the
// given traits.
SimFigures MeasureOnSim(int blocks, console::TerminalTraits traits = {});

}  // namespace bench
