// The terminal modes the console works in, made from the user's own.
#pragma once

#include <termios.h>

namespace console {

termios ConsoleModes(termios modes);

}  // namespace console
