// The PC's own services as the DOS build calls them: the BIOS video,
// keyboard, wait hook, data area and timer, the interrupt vector table,
// DOS's exit, and the text screen's memory. Each call declares
// every register the BIOS may change (all but BP, SP and the segment
// registers); ES is saved where a call gives one back, since the compiler
// takes ES to be DS.
#pragma once

#include <stdint.h>

namespace console::dos {

// ---------------------------------------------------------------- int 10h, video

struct VideoMode {
  uint8_t mode;
  uint8_t page;
};

inline VideoMode BiosVideoMode() {  // AH=0Fh
  uint16_t ax = 0x0F00, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
  return {static_cast<uint8_t>(ax), static_cast<uint8_t>(bx >> 8)};
}

inline void BiosSetVideoMode(uint8_t mode) {  // AH=00h
  uint16_t ax = mode;
  asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

inline void BiosSetPage(uint8_t page) {  // AH=05h
  uint16_t ax = 0x0500 | page;
  asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

// On: bit 7 of an attribute blinks the glyph; off: it brightens the background.
inline void BiosSetBlinkMode(bool on) {  // AX=1003h, BL
  uint16_t ax = 0x1003, bx = on ? 1 : 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
}

// The display the BIOS drives (int 10h AX=1A00h, a VGA BIOS's call: AL=1Ah
// back where the call is known), or 0 where it does not say (an EGA, CGA or
// older BIOS).
inline constexpr uint8_t kVgaColor = 0x08;
inline constexpr uint8_t kVgaMono = 0x07;

inline uint8_t BiosDisplay() {  // AX=1A00h: BL
  uint16_t ax = 0x1A00, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
  return static_cast<uint8_t>(ax) == 0x1A ? static_cast<uint8_t>(bx) : 0;
}

struct CursorPlace {
  uint8_t column;  // from 0
  uint8_t row;     // from 0
};

inline CursorPlace BiosCursor() {  // AH=03h, page 0
  uint16_t ax = 0x0300, bx = 0, dx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "=d"(dx) : : "ecx", "esi", "edi", "cc", "memory");
  return {static_cast<uint8_t>(dx), static_cast<uint8_t>(dx >> 8)};
}

inline void BiosSetCursor(CursorPlace at) {  // AH=02h, page 0
  uint16_t ax = 0x0200, bx = 0, dx = static_cast<uint16_t>(at.row << 8 | at.column);
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+d"(dx) : : "ecx", "esi", "edi", "cc", "memory");
}

// The attribute of the cell under the cursor.
inline uint8_t BiosAttributeAtCursor() {  // AH=08h, page 0
  uint16_t ax = 0x0800, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
  return static_cast<uint8_t>(ax >> 8);
}

// Writes code as a teletype would: for 7, the bell.
inline void BiosTeletype(uint8_t code) {  // AH=0Eh, page 0
  uint16_t ax = 0x0E00 | code, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
}

// ---------------------------------------------------------------- memory by segment

// A byte or a word of memory, by segment and offset.
template <typename T>
inline T Peek(uint16_t segment, uint16_t offset) {
  T value;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmov %%es:(%2), %0\n\tpopw %%es"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) { return Peek<uint8_t>(segment, offset); }

// The BIOS data area (segment 40h): the tick count, the text screen's rows
// less one, kept by EGA and later BIOSes (0 where the BIOS does not keep
// it), and the copy of the CGA's mode control register, whose bit 5 is the
// blink mode. dosbox 0.74 keeps that copy up to date (at a mode set and at
// AX=1003h); SeaBIOS's video BIOS writes 0 there at a mode set and leaves it
// so, also at AX=1003h, which reads as bright backgrounds whatever the
// screen does: on a VGA the blink mode is read from its attribute controller
// instead (VgaAttributeMode). An EGA's registers cannot be read back, so
// there, as on a CGA, the copy is all there is.
inline constexpr uint16_t kBiosData = 0x40;
inline constexpr uint16_t kBiosTicks = 0x6C;
inline constexpr uint16_t kBiosRowsLessOne = 0x84;
inline constexpr uint16_t kBiosModeControl = 0x65;
inline constexpr uint8_t kModeControlBlink = 0x20;

// ---------------------------------------------------------------- int 16h, keyboard

// The next key's word (scan code high, character low), or 0xFFFF when none
// is waiting; the key stays in the buffer.
inline uint16_t BiosPeekKey() {  // AH=11h
  uint16_t ax = 0x1100;
  uint8_t none = 0;
  asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=qm"(none) : : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return none ? 0xFFFF : ax;
}

// Takes the next key's word, waiting for one.
inline uint16_t BiosReadKey() {  // AH=10h
  uint16_t ax = 0x1000;
  asm volatile("int $0x16" : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return ax;
}

// ---------------------------------------------------------------- int 15h, the wait hook

// Before a wait of micros microseconds on the timer: the BIOS's hook for a
// device wait (int 15h AH=90h), which a multitasker may take to run
// something else meanwhile, with a type of the wait-only range (C0h to FFh)
// that no device has, and the length in CX:DX for whoever watches. Not the
// BIOS's own wait (AH=86h): dosbox's counts the real-time clock's
// interrupts and never returns once one is lost.
inline constexpr uint8_t kTimerWaitType = 0xC0;

inline void BiosAnnounceWait(uint32_t micros) {  // AH=90h, CX:DX
  uint16_t ax = 0x9000 | kTimerWaitType, cx = static_cast<uint16_t>(micros >> 16), dx = static_cast<uint16_t>(micros);
  asm volatile("int $0x15" : "+a"(ax), "+c"(cx), "+d"(dx) : : "ebx", "esi", "edi", "cc", "memory");
}

// ---------------------------------------------------------------- the timer

// The BIOS's tick count in its data area: 18.2 ticks a second since midnight.
inline uint32_t BiosTicks() {
  uint32_t ticks;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovl %%es:%c2, %0\n\tpopw %%es"
               : "=r"(ticks)
               : "r"(kBiosData), "i"(kBiosTicks)
               : "memory");
  return ticks;
}

// The timer chip's (an 8253 or 8254) channel 0, which ticks the BIOS's
// clock, and its control port, with the 8254's read-back command for
// channel 0's status and count; the interrupt controller's (an 8259)
// command port, with its command to read the requests waiting (IRR: bit 0,
// the timer's).
inline constexpr uint16_t kTimerChannel0 = 0x40;
inline constexpr uint16_t kTimerControl = 0x43;
inline constexpr uint8_t kReadBackChannel0 = 0xC2;
inline constexpr uint16_t kPicCommand = 0x20;
inline constexpr uint8_t kPicReadRequests = 0x0A;

inline void OutByte(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

inline uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline uint32_t SaveFlagsAndDisable() {
  uint32_t flags;
  asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
  return flags;
}

inline void RestoreFlags(uint32_t flags) { asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc"); }

// The tick count and how far the timer chip (channel 0, 1.193182 MHz) has
// come into the tick, in its cycles 0 to 65535; 0 where the chip does not
// say (an 8253 has no read-back, or a mode other than the BIOS's).
struct TimerReading {
  uint32_t ticks;
  uint16_t cycles;
};

inline TimerReading ReadTimer() {
  const uint32_t flags = SaveFlagsAndDisable();
  OutByte(kTimerControl, kReadBackChannel0);  // its status, then its count
  const uint8_t status = InByte(kTimerChannel0);
  const uint8_t low = InByte(kTimerChannel0);
  const uint8_t high = InByte(kTimerChannel0);
  uint32_t ticks = BiosTicks();
  OutByte(kPicCommand, kPicReadRequests);
  const bool tickWaiting = (InByte(kPicCommand) & 1) != 0;
  RestoreFlags(flags);

  const uint32_t count = (low | high << 8) == 0 ? 0x10000u : uint32_t(low | high << 8);
  uint32_t cycles = 0;
  switch ((status >> 1) & 7) {
    case 3:  // square wave: counts down by 2 twice a tick, the output high in the first half
      cycles = (0x10000u - count) / 2 + ((status & 0x80) ? 0 : 0x8000u);
      break;
    case 2: cycles = 0x10000u - count; break;
    default: break;
  }
  // The chip started a new tick that the BIOS has not yet counted.
  if (tickWaiting && cycles < 0x8000u) ++ticks;
  return {ticks, static_cast<uint16_t>(cycles)};
}

// The VGA's attribute controller: one port for the index and the data in
// turn, set to the index by a read of the input status register. Bit 5 of
// the index keeps the palette enabled (the screen on). Its mode register
// (index 10h) has the blink mode in bit 3.
inline constexpr uint16_t kVgaInputStatus = 0x3DA;
inline constexpr uint16_t kVgaAttributeIndex = 0x3C0;
inline constexpr uint16_t kVgaAttributeRead = 0x3C1;
inline constexpr uint8_t kVgaPaletteOn = 0x20;
inline constexpr uint8_t kVgaAttributeMode = 0x10;
inline constexpr uint8_t kVgaModeBlink = 0x08;

inline uint8_t VgaAttributeMode() {
  const uint32_t flags = SaveFlagsAndDisable();
  InByte(kVgaInputStatus);
  OutByte(kVgaAttributeIndex, kVgaPaletteOn | kVgaAttributeMode);
  const uint8_t mode = InByte(kVgaAttributeRead);
  InByte(kVgaInputStatus);  // the port back on the index, as the BIOS expects it
  RestoreFlags(flags);
  return mode;
}

// Sleeps until the next interrupt (the timer's tick at the latest).
inline void Halt() { asm volatile("sti\n\thlt" : : : "memory"); }

// ---------------------------------------------------------------- the interrupt vector table, DOS

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

// The interrupt vector table at 0000:0000, read and written with interrupts
// off, so that no interrupt finds half a vector. Not through DOS (int 21h
// AH=35h/25h): with BREAK=ON DOS takes a waiting Ctrl-C at every call.
inline FarPointer ReadVector(uint8_t number) {
  const uint32_t flags = SaveFlagsAndDisable();
  uint16_t offset, segment;
  asm volatile("pushw %%es\n\txorw %0, %0\n\tmovw %0, %%es\n\tmovw %%es:2(%2), %1\n\tmovw %%es:(%2), %0\n\tpopw %%es"
               : "=&r"(offset), "=&r"(segment)
               : "r"(uint32_t{number} * 4)
               : "memory");
  RestoreFlags(flags);
  return {offset, segment};
}

inline void WriteVector(uint8_t number, FarPointer handler) {
  const uint32_t flags = SaveFlagsAndDisable();
  uint16_t zero = 0;
  asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovw %2, %%es:(%1)\n\tmovw %3, %%es:2(%1)\n\tpopw %%es"
               : "+r"(zero)
               : "r"(uint32_t{number} * 4), "r"(handler.offset), "r"(handler.segment)
               : "memory");
  RestoreFlags(flags);
}

[[noreturn]] inline void DosExit(uint8_t status) {  // AH=4Ch
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
  __builtin_unreachable();
}

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// ---------------------------------------------------------------- the text screen

inline constexpr uint16_t kTextScreen = 0xB800;

// Copies count cell words from cells to the text screen at cell offset first.
inline void CopyToTextScreen(uint16_t first, const void* cells, uint16_t count) {
  uint32_t source = reinterpret_cast<uint32_t>(cells);
  uint32_t target = uint32_t{first} * 2;
  uint32_t words = count;
  asm volatile("pushw %%es\n\tmovw %3, %%es\n\tcld\n\taddr32 rep movsw\n\tpopw %%es"
               : "+S"(source), "+D"(target), "+c"(words)
               : "r"(kTextScreen)
               : "memory");
}

// A word of the screen or the model, read whatever it was written as.
using AnyWord = uint16_t __attribute__((may_alias));

// How many of the first count words at a and b are equal, compared two at a
// time at the speed of the string instructions.
inline uint16_t LeadingSame(const void* a, const void* b, uint16_t count) {
  const auto* x = static_cast<const AnyWord*>(a);
  const auto* y = static_cast<const AnyWord*>(b);
  uint16_t same = 0;
  if (count >= 2) {
    uint32_t left = count / 2u;
    uint8_t all = 0;
    const void* p = x;
    const void* q = y;
    asm("cld\n\taddr32 repe cmpsl\n\tsetz %3" : "+S"(p), "+D"(q), "+c"(left), "=qm"(all) : : "cc", "memory");
    same = static_cast<uint16_t>(2 * (count / 2u - left - (all ? 0 : 1)));
  }
  while (same < count && x[same] == y[same]) ++same;
  return same;
}

// How many of the first count words at a and b differ.
inline uint16_t LeadingDifferent(const void* a, const void* b, uint16_t count) {
  const auto* x = static_cast<const AnyWord*>(a);
  const auto* y = static_cast<const AnyWord*>(b);
  uint16_t different = 0;
  while (different < count && x[different] != y[different]) ++different;
  return different;
}

}  // namespace console::dos
