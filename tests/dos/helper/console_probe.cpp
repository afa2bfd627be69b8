// QPROBE.COM: the console alone on DOS, for what the program itself never
// does: it writes one glyph in light red and four bells on a screen it has
// not cleared.
#include "console/console.h"

int main() {
  ConsoleStart();
  ConsoleSetColor(12);
  ConsoleMoveTo(5, 5);
  ConsolePutText("A\a\a\a");
  ConsoleEndWrite();
  ConsolePutGlyph(7);
  ConsoleEndWrite();
  ConsoleExit(0);
}
