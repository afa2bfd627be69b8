// The POSIX terminal's signal handlers and the one struct they read: the
// interrupt key, resizes, stops, and the signals that end the process.
#pragma once

#include <signal.h>
#include <termios.h>

namespace console {

// Everything the handlers touch. Filled in before the first handler is
// installed; afterwards the handlers read the descriptors and modes and
// write only the flags.
struct SignalShared {
  int tty = -1;
  int wakeWrite = -1;  // the handlers wake a waiting poll() through this pipe
  termios saved{};     // the terminal's modes as we found them
  termios ours{};      // the console's
  volatile sig_atomic_t modesTaken = 0;
  volatile sig_atomic_t interrupt = 0;
  volatile sig_atomic_t repaint = 0;
};

extern SignalShared gSignals;

// Installs every handler, leaving a signal that was ignored at the start ignored.
void InstallSignalHandlers();

// Puts the terminal's own modes back, once (async-signal-safe).
void GiveBack();

}  // namespace console
