// The text console over ncurses: the yardstick the bench holds our console
// against. It keeps the console's contract (positions, colours, blink, code
// page 437 glyphs as UTF-8, write statements) the way an ncurses program
// would, and refreshes either where our console ends a write statement or
// only once a drawing is complete.
#pragma once

namespace peer {

enum class Refresh {
  EachStatement,  // at every ConsoleEndWrite: like for like
  EachDraw,       // before a pause, a key test or a key wait: ncurses at its best
};

// Before ConsoleStart.
void UseRefresh(Refresh refresh);
// Before ConsoleStart: draw on the terminal's own background rather than on black.
void UseDefaultBackground(bool use);

}  // namespace peer
