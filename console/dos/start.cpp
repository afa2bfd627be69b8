// The program's first instructions: DOS jumps to offset 0x100 with every
// segment register on our one segment and SP near its top. The stub clears
// the upper half of ESP (the compiler's code addresses the stack through
// all of it), zeroes .bss, readies the maths coprocessor, runs the static
// constructors and main, and gives main's status back to DOS.
#include <stdint.h>

#include "console/dos/bios.h"

using Constructor = void (*)();
extern "C" Constructor __init_array_start[];
extern "C" Constructor __init_array_end[];

extern "C" [[noreturn]] void DosRunProgram();
int main();

asm(R"(
  .section .text.start, "ax", @progbits
  .code16
  .globl _start
_start:
  movzwl %sp, %esp
  cld
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  fninit
  calll DosRunProgram
  .code16gcc
  .text
)");

extern "C" void DosRunProgram() {
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  console::dos::DosExit(static_cast<uint8_t>(main()));
}
