// The interrupt vectors through DOS (int 21h AH=35h and 25h), for the
// helper, which installs its hooks as a resident program does. The program
// itself reads and writes the vector table directly (ReadVector and
// WriteVector in console/dos/bios.h).
#pragma once

#include <stdint.h>

#include "console/dos/bios.h"

namespace console::dos {

// The segments go through registers the call gives back anyway: an operand
// in memory may be addressed through ESP, which the push has moved.
inline FarPointer DosVector(uint8_t number) {  // AH=35h: ES:BX
  uint16_t ax = static_cast<uint16_t>(0x3500 | number), bx;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es"
               : "+a"(ax), "=b"(bx)
               :
               : "ecx", "edx", "esi", "edi", "cc", "memory");
  return {bx, ax};
}

inline void DosSetVector(uint8_t number, FarPointer handler) {  // AH=25h: DS:DX
  uint16_t ax = static_cast<uint16_t>(0x2500 | number), bx = handler.segment, dx = handler.offset;
  asm volatile("pushw %%ds\n\tmovw %%bx, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax), "+b"(bx), "+d"(dx)
               :
               : "ecx", "esi", "edi", "cc", "memory");
}

}  // namespace console::dos
