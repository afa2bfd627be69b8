// Whether the terminal takes SGR 90-97 as bold and a colour, the bold staying
// through a later 30-37. The Linux console does, under every name it goes by
// (linux, linux-16color, linux2.6, ...). Its terminfo entry cannot tell: it
// says 8 colours, as xterm's does, and neither speaks of 90-97.
#pragma once

#include <string>

namespace console {

bool BrightIsBoldByName(const std::string& term);
// For the terminal named by $TERM.
bool TerminalTakesBrightAsBold();

}  // namespace console
