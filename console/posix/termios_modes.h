// The terminal modes the console works in, made from the user's own.
#pragma once

#include <termios.h>

namespace console {

termios ConsoleModes(termios modes);

// The modes are already the console's own: a copy of the program has them on
// the terminal (or one that was killed left them there).
bool AreConsoleModes(const termios& modes);

}  // namespace console
