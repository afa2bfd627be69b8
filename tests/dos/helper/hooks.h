// The program's BIOS and DOS calls the helper acts on or counts.
#pragma once

#include <stdint.h>

#include "console/dos/bios.h"

enum HelperKind : uint8_t {
  kTake = 1,   // int 16h AH=10h, before the BIOS takes the key
  kTest = 2,   // int 16h AH=11h, before the BIOS looks
  kPause = 3,  // int 15h AH=86h, before the BIOS waits
  kExit = 4,   // int 21h AH=4Ch, before DOS ends the program
  kBell = 5,   // int 10h AH=0Eh with AL=7, the bell through the BIOS
};

extern "C" {
// The handlers the hooks chain to.
extern console::dos::FarPointer gOld10;
extern console::dos::FarPointer gOld15;
extern console::dos::FarPointer gOld16;
extern console::dos::FarPointer gOld21;

void HelperInt10();
void HelperInt15();
void HelperInt16();
void HelperInt21();

// The helper's part of a watched call: true for a pause it has skipped (the
// hook then returns with the carry clear instead of calling the BIOS).
bool HelperEvent(uint32_t kind, uint32_t ax, uint32_t cx, uint32_t dx);
}
