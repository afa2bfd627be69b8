/*
 * Judges the terminal by its name's prefix alone.
 */
#include "console/posix/bright_as_bold.h"

#include <cstdlib>

namespace console {

// Searching back from 0 can match only at the start: "linux2.6" passes, "xterm-linux" fails.
bool BrightIsBoldByName(const std::string& term) { return term.rfind("linux", 0) == 0; }

bool TerminalTakesBrightAsBold() {
  const char* term = std::getenv("TERM");
  // The null test comes first: a std::string cannot be made from null.
  return term != nullptr && BrightIsBoldByName(term);
}

}  // namespace console
