#include "tests/dos/helper/screen_dump.h"

#include <stdint.h>

#include "console/dos/bios.h"
#include "tests/dos/helper/dos_files.h"
#include "tests/dos/helper/far_memory.h"

namespace {

using namespace console::dos;

// The 4000 bytes of the text screen, the cursor's column and row (from 0),
// the tick count, the BIOS's copy of the mode control register (bit 5:
// attribute bit 7 blinks), the timer chip's cycles into the tick, the BIOS's
// rows less one, the key waiting first in the BIOS's buffer (FFFF: none) and
// the VGA's attribute mode register (bit 3: attribute bit 7 blinks).
struct Dump {
  uint16_t cells[80 * 25];
  uint8_t column;
  uint8_t row;
  uint32_t ticks;
  uint8_t modeControl;
  uint16_t cycles;
  uint8_t rowsLessOne;
  uint16_t waitingKey;
  uint8_t attributeMode;
} __attribute__((packed));

Dump gDump;

}  // namespace

void WriteDump(const char* file) {
  for (uint16_t i = 0; i < 80 * 25; ++i) gDump.cells[i] = Peek16(kTextScreen, static_cast<uint16_t>(i * 2));
  const uint16_t cursor = Peek16(kBiosData, 0x50);
  gDump.column = static_cast<uint8_t>(cursor);
  gDump.row = static_cast<uint8_t>(cursor >> 8);
  const TimerReading timer = ReadTimer();
  gDump.ticks = timer.ticks;
  gDump.cycles = timer.cycles;
  gDump.modeControl = static_cast<uint8_t>(Peek16(kBiosData, kBiosModeControl));
  gDump.rowsLessOne = static_cast<uint8_t>(Peek16(kBiosData, kBiosRowsLessOne));
  const uint16_t head = Peek16(kBiosData, 0x1A);
  gDump.waitingKey = head == Peek16(kBiosData, 0x1C) ? 0xFFFF : Peek16(kBiosData, head);
  gDump.attributeMode = VgaAttributeMode();
  WriteWholeFile(file, &gDump, sizeof gDump);
}
