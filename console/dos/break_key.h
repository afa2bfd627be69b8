// Ctrl-Break on DOS: the BIOS's int 1Bh (called from the keyboard's
// interrupt) and DOS's int 23h (its own Ctrl-C check) both only set a flag,
// which the console acts on at its next write statement or key take.
#pragma once

namespace console::dos {

// Saves both vectors and puts our handler in them, straight in the vector
// table: a DOS call would take a Ctrl-C waiting with BREAK=ON.
void WatchBreakKey();
// Puts the saved vectors back; DOS restores 23h by itself, never 1Bh.
void UnwatchBreakKey();
bool BreakNoticed();

}  // namespace console::dos
