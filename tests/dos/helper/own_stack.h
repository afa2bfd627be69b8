// The entry and the way back of an interrupt handler that runs C++ on a
// stack of its own: -m16 code wants SS = DS = ES, and the caller's stack is
// anyone's. QUORVANTELIS_ONTO_OWN_STACK(top) pushes the caller's registers on
// its stack, keeps its SS:ESP in gCallerSs and gCallerEsp (through CS, the
// only segment register known there) and puts every segment register on
// this program's segment and ESP at top; QUORVANTELIS_BACK_TO_CALLER takes
// the caller's stack and registers back. Each program defines gCallerSs
// (16 bits) and gCallerEsp (32 bits).
#pragma once

#define QUORVANTELIS_ONTO_OWN_STACK(top) \
  "  pushal\n"                           \
  "  pushw %ds\n"                        \
  "  pushw %es\n"                        \
  "  movw %ss, %cs:gCallerSs\n"          \
  "  movl %esp, %cs:gCallerEsp\n"        \
  "  movw %cs, %bx\n"                    \
  "  movw %bx, %ds\n"                    \
  "  movw %bx, %es\n"                    \
  "  movw %bx, %ss\n"                    \
  "  movl $" top ", %esp\n"

#define QUORVANTELIS_BACK_TO_CALLER \
  "  movw %cs:gCallerSs, %ss\n"     \
  "  movl %cs:gCallerEsp, %esp\n"   \
  "  popw %es\n"                    \
  "  popw %ds\n"                    \
  "  popal\n"
