#include "console/dos/break_key.h"

#include <stdint.h>

#include "console/dos/bios.h"

// Set by the handler, which runs in the middle of anything: one byte, so
// that every write of it is whole.
extern "C" volatile uint8_t gDosBreakNoticed;
volatile uint8_t gDosBreakNoticed = 0;

// -m16 code calls and returns with 32-bit addresses, so a handler that the
// CPU enters with a 16-bit far call is a stub of its own. It reaches the
// flag through CS, the only segment register known in an interrupt, and
// leaves with IRET: for int 23h that tells DOS to carry on.
extern "C" void DosBreakHandler();
asm(R"(
  .text
  .code16
  .globl DosBreakHandler
DosBreakHandler:
  movb $1, %cs:gDosBreakNoticed
  iretw
  .code16gcc
)");

namespace console::dos {
namespace {

constexpr uint8_t kBiosBreak = 0x1B;
constexpr uint8_t kDosBreak = 0x23;

FarPointer gSavedBios;
FarPointer gSavedDos;
bool gWatching = false;

}  // namespace

void WatchBreakKey() {
  gSavedBios = ReadVector(kBiosBreak);
  gSavedDos = ReadVector(kDosBreak);
  const FarPointer ours{static_cast<uint16_t>(reinterpret_cast<uint32_t>(&DosBreakHandler)), CodeSegment()};
  WriteVector(kBiosBreak, ours);
  WriteVector(kDosBreak, ours);
  gWatching = true;
}

void UnwatchBreakKey() {
  if (!gWatching) return;
  WriteVector(kBiosBreak, gSavedBios);
  WriteVector(kDosBreak, gSavedDos);
  gWatching = false;
}

bool BreakNoticed() { return gDosBreakNoticed != 0; }

}  // namespace console::dos
