// The program's first instructions: DOS jumps to offset 0x100 with every
// segment register on our one segment and SP near its top. First, in code an
// 8086 runs (no 386 instruction, no operand- or address-size prefix, up to
// DosCpuChecked), the processor is checked: an 8086 or 8088 keeps FLAGS bits
// 12 to 15 set, a 286 in real mode keeps bits 12 to 14 clear; either is told
// that the program needs a 386, and the program ends with status 1. Then
// the stub clears the upper half of ESP (the compiler's code addresses the
// stack through all of it) and zeroes .bss; then the maths coprocessor is
// readied (the program's reals need one), the static constructors run, and
// main, whose status goes back to DOS.
#include <stdint.h>

#include "console/dos/bios.h"

using Constructor = void (*)();
extern "C" Constructor __init_array_start[];
extern "C" Constructor __init_array_end[];

extern "C" [[noreturn]] void DosRunProgram();
int main();

// A test build takes every processor for an older one.
#ifdef QUORVANTELIS_DOS_FAIL_CPU_CHECK
#define QUORVANTELIS_IF_8086 "jmp"
#else
#define QUORVANTELIS_IF_8086 "je"
#endif

asm(R"(
  .section .rodata
DosOldCpuMessage:
  .ascii "This program needs a 386 or later.\r\n$"

  .section .text.start, "ax", @progbits
  .code16
  .globl _start
_start:
  pushfw
  xorw %ax, %ax
  pushw %ax
  popfw
  pushfw
  popw %ax
  andw $0xF000, %ax
  cmpw $0xF000, %ax
  )" QUORVANTELIS_IF_8086 R"( 1f
  movw $0x7000, %ax
  pushw %ax
  popfw
  pushfw
  popw %ax
  testw $0x7000, %ax
  jz 1f
  popfw
  jmp DosCpuChecked
1:
  popfw
  movw $DosOldCpuMessage, %dx
  movb $0x09, %ah
  int $0x21
  movw $0x4C01, %ax
  int $0x21

  .globl DosCpuChecked
DosCpuChecked:
  movzwl %sp, %esp
  cld
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  calll DosRunProgram
  .code16gcc
  .text
)");

namespace {

// The BIOS's equipment list (int 11h): bit 1, a maths coprocessor.
bool HasCoprocessor() {
  uint16_t equipment;
  asm volatile("int $0x11" : "=a"(equipment) : : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return (equipment & 2) != 0;
}

void Say(const char* dollarEnded) {  // int 21h AH=09h
  asm volatile("int $0x21"
               :
               : "a"(uint16_t{0x0900}), "d"(static_cast<uint16_t>(reinterpret_cast<uint32_t>(dollarEnded)))
               : "ebx", "ecx", "esi", "edi", "cc", "memory");
}

}  // namespace

extern "C" void DosRunProgram() {
  if (!HasCoprocessor()) {
    Say("This program needs a maths coprocessor (a 387, or a 486DX or later).\r\n$");
    console::dos::DosExit(1);
  }
  asm volatile("fninit");
  for (Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  console::dos::DosExit(static_cast<uint8_t>(main()));
}
