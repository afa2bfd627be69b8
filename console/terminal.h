// The real terminal: the controlling tty, its modes, the signals and the clock.
#pragma once

#include "console/platform.h"

namespace console {

// Opens the controlling terminal and takes it for the console. On a bad start
// (no terminal, one too small) says why on standard error and exits with
// kExitCannotStart, with the terminal untouched.
Platform* OpenTerminal();

}  // namespace console
