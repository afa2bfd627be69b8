// The helper's hooks on int 10h, 11h, 15h, 16h, 1Ch and 21h. -m16 code calls with 32-bit
// addresses and expects SS = DS = ES, so each hook is a small stub: the calls
// the helper watches run HelperEvent on the helper's own stack and segments,
// with interrupts on; every other call goes straight on to the old handler
// with interrupts as they were, so that the BIOS's waits work as ever.
#include "tests/dos/helper/hooks.h"
#include "tests/dos/helper/own_stack.h"

extern "C" {
// The gOld vectors are filled in by main before it installs any hook, since a hook may jump
// through its one at once. The stubs read them through CS, as DS is still the caller's there.
console::dos::FarPointer gOld10;
console::dos::FarPointer gOld11;
// When set, HelperInt11 calls the old handler as an interrupt would, flags pushed first, then
// clears bit 1 of AX: 4227h comes back as 4225h.
uint8_t gHelperNoCoprocessor;
uint8_t gHelperBreakOn;
// Compared, offset and segment, with the live vector at 0:8Ch (23h * 4).
console::dos::FarPointer gHelperDos23;
console::dos::FarPointer gOld15;
console::dos::FarPointer gOld16;
console::dos::FarPointer gOld21;
uint8_t gHelperKind;
// Set while HelperEvent runs, so that its own file calls through int 21h skip HelperBreakCheck.
uint8_t gHelperBusy;
uint8_t gHelperStarted;
// The wrap subtracts a day instead of storing 0, so ticks past midnight are kept: 1800B2h becomes
// 2.
uint8_t gHelperWrapsMidnight;
console::dos::FarPointer gOld1C;
// The key stays in the buffer, so one Ctrl-C can count again at the next DOS call; eight bits, 255
// is followed by 0.
uint8_t gHelperBreaksToDos;
// HelperEvent's answer, which only HelperInt15 reads: 0 goes on to the old handler, 1 and 2 return
// at once with the carry clear or set in the caller's pushed flags, at 6(%bp) above BP, IP and CS.
uint8_t gHelperHandled;
uint16_t gCallerSs;
uint32_t gCallerEsp;
}

// Events run before the old handler, so a key typed at a take is there when the BIOS looks. The
// literal kinds must match HelperKind. HelperBreakCheck uses int 16h AH=01h and 00h, which
// HelperInt16 passes on uncounted.
asm(R"(
  .bss
  .balign 16
gHelperStack:
  .skip 2048
gHelperStackTop:

  .text
  .code16
HelperRunEvent:
)" QUORVANTELIS_ONTO_OWN_STACK("gHelperStackTop") R"(
  movb $1, gHelperBusy
  sti
  pushl %edx
  pushl %ecx
  pushl %eax
  movzbl gHelperKind, %eax
  pushl %eax
  calll HelperEvent
  addl $16, %esp
  movb %al, gHelperHandled
  cli
  movb $0, gHelperBusy
)" QUORVANTELIS_BACK_TO_CALLER R"(
  retw

  .globl HelperInt10
HelperInt10:
  cmpw $0x0E07, %ax
  je 1f
  ljmp *%cs:gOld10
1:
  movb $5, %cs:gHelperKind
  callw HelperRunEvent
  ljmp *%cs:gOld10

  .globl HelperInt16
HelperInt16:
  cmpb $0x10, %ah
  je 1f
  cmpb $0x11, %ah
  je 2f
  ljmp *%cs:gOld16
1:
  movb $1, %cs:gHelperKind
  callw HelperRunEvent
  ljmp *%cs:gOld16
2:
  movb $2, %cs:gHelperKind
  callw HelperRunEvent
  ljmp *%cs:gOld16

  .globl HelperInt15
HelperInt15:
  cmpw $0x90C0, %ax
  je 1f
  ljmp *%cs:gOld15
1:
  movb $3, %cs:gHelperKind
  callw HelperRunEvent
  cmpb $0, %cs:gHelperHandled
  je 3f
  pushw %bp
  movw %sp, %bp
  andw $0xFFFE, 6(%bp)
  cmpb $2, %cs:gHelperHandled
  jne 2f
  orw $1, 6(%bp)
2:
  popw %bp
  iretw
3:
  ljmp *%cs:gOld15

# After the BIOS's count of a tick (int 8 calls int 1Ch): the count taken
# back to 0 at midnight (1800B0h ticks) with the BIOS's flag set, as a PC's
# BIOS does and dosbox 0.74's does not.
  .globl HelperInt1C
HelperInt1C:
  cmpb $0, %cs:gHelperWrapsMidnight
  je 1f
  pushw %ds
  pushw %ax
  movw $0x40, %ax
  movw %ax, %ds
  cmpw $0x18, 0x6E
  jb 2f
  ja 3f
  cmpw $0xB0, 0x6C
  jb 2f
3:
  subw $0xB0, 0x6C
  sbbw $0x18, 0x6E
  orb $1, 0x70
2:
  popw %ax
  popw %ds
1:
  ljmp *%cs:gOld1C

  .globl HelperInt11
HelperInt11:
  movb $1, %cs:gHelperStarted
  cmpb $0, %cs:gHelperNoCoprocessor
  jne 1f
  ljmp *%cs:gOld11
1:
  pushfw
  lcallw *%cs:gOld11
  andw $0xFFFD, %ax
  iretw

  .globl HelperInt21
HelperInt21:
  cmpb $0, %cs:gHelperBreakOn
  je 1f
  cmpb $0, %cs:gHelperBusy
  jne 1f
  cmpb $0, %cs:gHelperStarted
  je 1f
  cmpb $0x4C, %ah
  je 1f
  callw HelperBreakCheck
1:
  cmpb $0x4C, %ah
  jne 1f
  movb $4, %cs:gHelperKind
  callw HelperRunEvent
1:
  ljmp *%cs:gOld21

# What DOS does at a call with BREAK=ON, from the program's start (its first
# call of int 11h) on, the helper's own calls and the exit call left out: a
# Ctrl-C waiting (character 3) is taken, "^C" and a line end echoed, and int
# 23h called. DOS's own int 23h, there before the program watches the key
# and after, would end the program: that is counted instead
# (gHelperBreaksToDos), and the key left, so that the run goes on to show
# it. Every register and flag kept.
HelperBreakCheck:
  pushfw
  pushw %ax
  pushw %ds
  movb $0x01, %ah
  int $0x16
  jz 2f
  cmpb $3, %al
  jne 2f
  pushw %bx
  movw $0x0E5E, %ax
  xorw %bx, %bx
  int $0x10
  movw $0x0E43, %ax
  int $0x10
  movw $0x0E0D, %ax
  int $0x10
  movw $0x0E0A, %ax
  int $0x10
  popw %bx
  xorw %ax, %ax
  movw %ax, %ds
  movw 0x8C, %ax
  cmpw %cs:gHelperDos23, %ax
  jne 1f
  movw 0x8E, %ax
  cmpw %cs:gHelperDos23+2, %ax
  jne 1f
  incb %cs:gHelperBreaksToDos
  jmp 2f
1:
  xorb %ah, %ah
  int $0x16
  int $0x23
2:
  popw %ds
  popw %ax
  popfw
  retw
  .code16gcc
)");
