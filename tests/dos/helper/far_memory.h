// A word anywhere in the first megabyte, by segment and offset.
#pragma once

#include <stdint.h>

#include "console/dos/bios.h"

inline uint16_t Peek16(uint16_t segment, uint16_t offset) { return console::dos::Peek<uint16_t>(segment, offset); }

inline void Poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovw %2, %%es:(%1)\n\tpopw %%es"
               :
               : "r"(segment), "r"(uint32_t{offset}), "r"(value)
               : "memory");
}
