// One driver for both consoles: our own on the terminal (bench_probe) and the
// ncurses one (bench_peer). It draws the program's own screens and blocks and
// tells the harness, on file descriptor 3, what it measured and where it is.
#pragma once

// Modes, from argv[1] on:
//   run              title screen (and its key), stop prompt, sync, one block,
//                    sync, goodbye, sync
//   blocks N         stop prompt, sync, N blocks of the fixed seed at pause 0, sync
//   pauses MS COUNT  COUNT pauses of MS, each after a block row is drawn, each
//                    reported as its overshoot
//   idle MS          one pause of MS, reported as the CPU time it took
// A sync reports "sync NAME" with the process's counters so far, then waits
// for a key. Returns the exit status for a bad command line; otherwise ends
// the process through DriverExit.
int DriverMain(int argc, char** argv);

// Each console ends the process its own way (the terminal given back).
[[noreturn]] void DriverExit(int status);
