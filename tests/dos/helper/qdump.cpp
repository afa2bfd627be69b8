// QDUMP.COM FILE: the PC as the tests read it (see screen_dump.cpp) written
// to FILE, after the program has ended: what DOS wrote on the screen since.
#include <stdint.h>

#include "tests/dos/helper/screen_dump.h"

int main() {
  const char* tail;
  asm("movl $0x80, %0" : "=r"(tail));  // the PSP's command tail, an address the compiler cannot see into
  char name[13];
  int n = 0;
  for (int i = 1; i <= static_cast<uint8_t>(*tail) && n < 12; ++i)
    if (tail[i] != ' ' && tail[i] != '\r') name[n++] = tail[i];
  name[n] = 0;
  if (n == 0) return 1;
  WriteDump(name);
  return 0;
}
