// The program's BIOS and DOS calls the helper acts on or counts.
#pragma once

#include <stdint.h>

#include "console/dos/bios.h"

enum HelperKind : uint8_t {
  kTake = 1,   // int 16h AH=10h, before the BIOS takes the key
  kTest = 2,   // int 16h AH=11h, before the BIOS looks
  kPause = 3,  // int 15h AX=90C0h, the program's word before it waits on the timer
  kExit = 4,   // int 21h AH=4Ch, before DOS ends the program
  kBell = 5,   // int 10h AH=0Eh with AL=7, the bell through the BIOS
};

extern "C" {
// The handlers the hooks chain to.
extern console::dos::FarPointer gOld10;
extern console::dos::FarPointer gOld11;
// The equipment list (int 11h) says there is no maths coprocessor.
extern uint8_t gHelperNoCoprocessor;
// DOS's BREAK=ON: a DOS call takes a waiting Ctrl-C, echoes "^C" and calls
// int 23h (see HelperBreakCheck).
extern uint8_t gHelperBreakOn;
extern console::dos::FarPointer gHelperDos23;
// The Ctrl-C that DOS's own int 23h was given: each would have ended the program.
extern uint8_t gHelperBreaksToDos;
extern console::dos::FarPointer gOld15;
extern console::dos::FarPointer gOld1C;
// The tick count goes back to 0 at midnight, which dosbox 0.74's BIOS never does.
extern uint8_t gHelperWrapsMidnight;
extern console::dos::FarPointer gOld16;
extern console::dos::FarPointer gOld21;

void HelperInt10();
void HelperInt11();
void HelperInt15();
void HelperInt16();
void HelperInt1C();
void HelperInt21();

// What the hook does after the helper's part of a watched call.
enum HelperAfter : uint8_t {
  kCallTheBios = 0,
  kReturnDone = 1,     // back with the carry clear, the BIOS not called
  kReturnRefused = 2,  // as a BIOS without the hook: the carry set
};
uint8_t HelperEvent(uint32_t kind, uint32_t ax, uint32_t cx, uint32_t dx);
}
