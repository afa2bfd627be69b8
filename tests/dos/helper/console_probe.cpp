// QPROBE.COM: the console alone on DOS, for what the program itself never
// does. With no argument it writes one glyph in light red and four bells on
// a screen it has not cleared; with one (QPROBE clear) it clears the screen
// in light gray, the colour a fresh model holds, and writes nothing more.
#include <stdint.h>

#include "console/console.h"

namespace {

// The command tail's length, in the PSP.
uint8_t TailLength() {
  const uint8_t* tail;
  asm("movl $0x80, %0" : "=r"(tail));  // an address the compiler cannot see into
  return *tail;
}

}  // namespace

int main() {
  ConsoleStart();
  if (TailLength() != 0) {
    ConsoleSetColor(7);
    ConsoleClear();
    ConsoleEndWrite();
    ConsoleExit(0);
  }
  ConsoleSetColor(12);
  ConsoleMoveTo(5, 5);
  ConsolePutText("A\a\a\a");
  ConsoleEndWrite();
  ConsolePutGlyph(7);
  ConsoleEndWrite();
  ConsoleExit(0);
}
