// QHELP.COM, the tests' resident helper: loaded before the program with a
// script, it stays in memory and acts on the program's own BIOS calls. At the
// Nth key take, key test or pause (the program's word before each wait on
// the timer, int 15h AX=90C0h; or at the exit) it can write the text screen,
// the cursor and the PC's timer to a file, type a key, give Ctrl-Break as the
// BIOS does it, or skip a pause, moving the tick count on by more than as
// much. Every pause's length is written to PAUSES.BIN at the exit, and
// TIMES.BIN holds the PC's timer at each pause's word and at the key test
// after it.
//
// A script line: EVENT COUNT ACTION [ARGUMENT]
//   EVENT   take, test, pause or exit (its count is ignored), or load (at once)
//   COUNT   the event's number, from 1, or * for every one
//   ACTION  dump FILE | key WORD (hex: scan code, character) | break | skip
//           | paint ATTRIBUTE (hex: every cell of the screen, at load)
//           | fill WORD (hex: attribute, glyph; every cell of the screen, at load)
//           | mode MODE (hex: the BIOS video mode, at load)
//           | blink 0 or 1 (attribute bit 7 as a bright background, or blink)
//           | blinkcopy 0 or 1 (only the BIOS's copy of that, at 40:65)
//           | press KEYS (asks the host to press KEYS on the keyboard, as
//             QEMU's key names joined by '-', such as ctrl-pause: written
//             to PRESS.TXT, which the host running the PC reads)
//           | blocks (where the full blocks are, written to BLOCKS.BIN at the exit)
//           | refuse (a pause: as a BIOS without the hook does, carry set)
//           | lines50 (at load: the VGA's 8 x 8 font, 50 rows)
//           | midnight TICKS (hex: the tick count set that many before
//             midnight, and from then on taken back to 0 there, as a PC's
//             BIOS does and dosbox 0.74's does not)
//           | nofpu (at load: the equipment list shows no maths coprocessor)
//           | breakon (at load: as DOS with BREAK=ON, each DOS call but the
//             exit takes a waiting Ctrl-C, echoes "^C" and calls int 23h)
// At the exit it also writes VECTORS.BIN: the int 1Bh vector at its load and
// at the exit, then the same of int 23h; and CALLS.BIN: how many calls of
// each kind it saw (16-bit counts: load, take, test, pause, exit, bell), and
// how many Ctrl-C DOS's own int 23h was given with BREAK=ON.
#include <stdint.h>

#include "console/dos/bios.h"
#include "tests/dos/helper/dos_files.h"
#include "tests/dos/helper/dos_vectors.h"
#include "tests/dos/helper/far_memory.h"
#include "tests/dos/helper/hooks.h"
#include "tests/dos/helper/screen_dump.h"

namespace {

using namespace console::dos;

enum class Do : uint8_t {
  Dump,
  Key,
  Break,
  Skip,
  Paint,
  Mode,
  Blink,
  Blocks,
  Refuse,
  NoCoprocessor,
  Fill,
  BreakOn,
  Lines50,
  Midnight,
  BlinkCopy,
  Press
};

struct Action {
  uint8_t kind;
  uint16_t count;  // 0: every one
  Do what;
  uint16_t word;
  char file[13];
};

constexpr int kMostActions = 24;
constexpr int kMostPauses = 1200;
constexpr uint8_t kLoad = 0;  // before kTake

Action gActions[kMostActions];
int gActionCount = 0;
uint16_t gSeen[7];              // calls of each kind so far, and the Ctrl-C given to DOS's int 23h
uint32_t gPauses[kMostPauses];  // the microseconds asked, pause by pause
uint16_t gPauseCount = 0;
FarPointer gVectors[4];  // int 1Bh at the load and at the exit, then int 23h

// The PC's timer at a pause's word and at the first key test after it.
struct Timed {
  TimerReading start, end;
} __attribute__((packed));
constexpr int kMostTimed = 300;
Timed gTimed[kMostTimed];
uint16_t gTimedCount = 0;
bool gTimingPause = false;

// Where the full blocks (219) stand on the screen: the columns and rows
// they span (from 1), how many there are, the attribute of the first.
struct Blocks {
  uint8_t left, top, right, bottom, count, attribute;
};
Blocks gBlocks[kMostPauses];
uint16_t gBlockCount = 0;

// ---------------------------------------------------------------- the PC

// Puts word into the keyboard buffer as if typed (int 16h AH=05h).
void TypeKey(uint16_t word) {
  uint16_t ax = 0x0500, cx = word;
  asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "ebx", "edx", "esi", "edi", "cc", "memory");
}

// What the BIOS's keyboard interrupt does for Ctrl-Break: empty the buffer,
// note the break, call int 1Bh, and leave the word 0000 in the buffer.
void GiveBreak() {
  Poke16(kBiosData, 0x1C, Peek16(kBiosData, 0x1A));
  Poke16(kBiosData, 0x70, static_cast<uint16_t>(Peek16(kBiosData, 0x70) | 0x8000));
  asm volatile("int $0x1B" : : : "eax", "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  TypeKey(0x0000);
}

uint32_t Ticks() { return uint32_t{Peek16(kBiosData, kBiosTicks + 2)} << 16 | Peek16(kBiosData, kBiosTicks); }

constexpr uint32_t kTicksPerDay = 0x1800B0;

void SetTicks(uint32_t ticks) {
  Poke16(kBiosData, kBiosTicks, static_cast<uint16_t>(ticks));
  Poke16(kBiosData, kBiosTicks + 2, static_cast<uint16_t>(ticks >> 16));
}

void SetBlink(uint8_t on) {
  uint16_t ax = 0x1003, bx = on;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
}

// The BIOS's copy of the blink mode (40:65, bit 5) set to on, whatever the
// hardware does: as SeaBIOS's video BIOS leaves it (0) after a mode set.
void SetBlinkCopy(uint8_t on) {
  const uint16_t word = Peek16(kBiosData, kBiosModeControl);
  Poke16(kBiosData, kBiosModeControl,
         static_cast<uint16_t>(on ? word | kModeControlBlink : word & ~uint16_t{kModeControlBlink}));
}

// The 2000 words of the text screen, at the speed of the string instructions.
void CopyScreen(uint16_t* into) {
  uint32_t from = 0, count = 80 * 25;
  asm volatile("pushw %%ds\n\tmovw %3, %%ds\n\tcld\n\taddr32 rep movsw\n\tpopw %%ds"
               : "+S"(from), "+D"(into), "+c"(count)
               : "r"(kTextScreen)
               : "memory");
}

void NoteBlocks() {
  static uint16_t screen[80 * 25];
  if (gBlockCount == kMostPauses) return;
  CopyScreen(screen);
  Blocks b{255, 255, 0, 0, 0, 0};
  for (uint16_t i = 0; i < 80 * 25; ++i) {
    if ((screen[i] & 0xFF) != 219) continue;
    const auto column = static_cast<uint8_t>(i % 80 + 1), row = static_cast<uint8_t>(i / 80 + 1);
    if (b.count++ == 0) b.attribute = static_cast<uint8_t>(screen[i] >> 8);
    if (column < b.left) b.left = column;
    if (row < b.top) b.top = row;
    if (column > b.right) b.right = column;
    if (row > b.bottom) b.bottom = row;
  }
  gBlocks[gBlockCount++] = b;
}

void Fill(uint16_t word) {
  for (uint16_t i = 0; i < 80 * 25; ++i) Poke16(kTextScreen, static_cast<uint16_t>(i * 2), word);
}

// Sets the tick count, past midnight as the BIOS does: from 0 again, with
// its flag set.
void SetTicksOfDay(uint32_t ticks) {
  if (ticks >= kTicksPerDay) {
    ticks -= kTicksPerDay;
    Poke16(kBiosData, 0x70, static_cast<uint16_t>(Peek16(kBiosData, 0x70) | 1));
  }
  SetTicks(ticks);
}

// Skips a pause of micros: the tick count moves on by one tick more than the
// pause, since the chip's count within the tick may be anything after it.
void Skip(uint32_t micros) {
  constexpr uint32_t kTickMicros = 54'925;
  SetTicksOfDay(Ticks() + micros / kTickMicros + 2);
}

// The 8 x 8 font of the VGA in mode 3: 50 rows (int 10h AX=1112h).
void Lines50() {
  uint16_t ax = 0x1112, bx = 0;
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "esi", "edi", "cc", "memory");
}

// ---------------------------------------------------------------- the script

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Reader {
  const char* at;
  const char* end;

  // The next word of this line, in word (at most 12 characters).
  bool Word(char* word) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    int n = 0;
    while (at < end && !Space(*at)) {
      if (n < 12) word[n++] = *at;
      ++at;
    }
    word[n] = 0;
    return n > 0;
  }
  void NextLine() {
    while (at < end && *at != '\n') ++at;
    if (at < end) ++at;
  }
};

bool Same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

uint16_t Number(const char* text, int base) {
  uint16_t value = 0;
  for (; *text != 0; ++text) {
    const char c = *text;
    const int digit = c >= '0' && c <= '9'                     ? c - '0'
                      : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                               : 0;
    value = static_cast<uint16_t>(value * base + digit);
  }
  return value;
}

void Parse(const char* text, int size) {
  static const char* const kKinds[] = {"load", "take", "test", "pause", "exit"};
  static const char* const kWhat[] = {"dump",    "key",      "break",     "skip",  "paint", "mode",
                                      "blink",   "blocks",   "refuse",    "nofpu", "fill",  "breakon",
                                      "lines50", "midnight", "blinkcopy", "press"};
  Reader in{text, text + size};
  while (in.at < in.end && gActionCount < kMostActions) {
    char kind[13], count[13], what[13], argument[13] = "";
    if (in.Word(kind) && in.Word(count) && in.Word(what)) {
      in.Word(argument);
      Action a{};
      bool known = false, done = false;
      for (uint8_t k = 0; k < 5; ++k)
        if (Same(kind, kKinds[k])) a.kind = k, known = true;
      for (uint8_t w = 0; w < sizeof kWhat / sizeof kWhat[0]; ++w)
        if (Same(what, kWhat[w])) a.what = static_cast<Do>(w), done = true;
      a.count = Same(count, "*") ? 0 : Number(count, 10);
      a.word = Number(argument, 16);
      for (int i = 0; i < 13; ++i) a.file[i] = argument[i];
      if (known && done) gActions[gActionCount++] = a;
    }
    in.NextLine();
  }
}

uint8_t Run(const Action& a, uint32_t cx, uint32_t dx) {
  switch (a.what) {
    case Do::Dump: WriteDump(a.file); break;
    case Do::Key: TypeKey(a.word); break;
    case Do::Break: GiveBreak(); break;
    case Do::Paint: Fill(static_cast<uint16_t>(a.word << 8 | 32)); break;
    case Do::Fill: Fill(a.word); break;
    case Do::Mode: BiosSetVideoMode(static_cast<uint8_t>(a.word)); break;
    case Do::Blink: SetBlink(static_cast<uint8_t>(a.word)); break;
    case Do::BlinkCopy: SetBlinkCopy(static_cast<uint8_t>(a.word)); break;
    case Do::Press: {
      uint16_t length = 0;
      while (length < sizeof a.file && a.file[length] != 0) ++length;
      WriteWholeFile("PRESS.TXT", a.file, length);
      break;
    }
    case Do::Blocks: NoteBlocks(); break;
    case Do::NoCoprocessor: gHelperNoCoprocessor = 1; break;
    case Do::BreakOn: gHelperBreakOn = 1; break;
    case Do::Lines50: Lines50(); break;
    case Do::Midnight:
      SetTicks(kTicksPerDay - a.word);
      gHelperWrapsMidnight = 1;
      break;
    case Do::Skip: Skip((cx & 0xFFFF) << 16 | (dx & 0xFFFF)); return kReturnDone;
    case Do::Refuse: return kReturnRefused;
  }
  return kCallTheBios;
}

}  // namespace

extern "C" uint8_t HelperEvent(uint32_t kind, uint32_t, uint32_t cx, uint32_t dx) {
  // After the program's exit the helper only watches: QDUMP.COM ends too.
  if (gSeen[kExit] > 0) return kCallTheBios;
  const uint16_t n = ++gSeen[kind];
  if (kind == kPause && gPauseCount < kMostPauses) gPauses[gPauseCount++] = (cx & 0xFFFF) << 16 | (dx & 0xFFFF);
  if (kind == kPause && gTimedCount < kMostTimed) {
    gTimed[gTimedCount].start = ReadTimer();
    gTimingPause = true;
  } else if (kind == kTest && gTimingPause) {
    gTimed[gTimedCount++].end = ReadTimer();
    gTimingPause = false;
  }
  uint8_t after = kCallTheBios;
  for (int i = 0; i < gActionCount; ++i) {
    const Action& a = gActions[i];
    if (a.kind == kind && (a.count == 0 || a.count == n || kind == kExit)) {
      const uint8_t wanted = Run(a, cx, dx);
      if (wanted > after) after = wanted;
    }
  }
  if (kind == kExit) {
    WriteWholeFile("PAUSES.BIN", gPauses, static_cast<uint16_t>(gPauseCount * 4));
    gVectors[1] = DosVector(0x1B);
    gVectors[3] = DosVector(0x23);
    WriteWholeFile("VECTORS.BIN", gVectors, sizeof gVectors);
    gSeen[6] = gHelperBreaksToDos;
    WriteWholeFile("CALLS.BIN", gSeen, sizeof gSeen);
    WriteWholeFile("TIMES.BIN", gTimed, static_cast<uint16_t>(gTimedCount * sizeof(Timed)));
    if (gBlockCount > 0) WriteWholeFile("BLOCKS.BIN", gBlocks, static_cast<uint16_t>(gBlockCount * sizeof(Blocks)));
  }
  return kind == kPause ? after : uint8_t{kCallTheBios};
}

extern "C" char __bss_end[];

int main() {
  // The command tail in the PSP: the script's name.
  char name[80];
  const char* tail;
  asm("movl $0x80, %0" : "=r"(tail));  // an address the compiler cannot see into
  Reader words{tail + 1, tail + 1 + static_cast<uint8_t>(*tail)};
  if (!words.Word(name)) return 1;
  static char script[2048];
  const int size = ReadWholeFile(name, script, sizeof script);
  if (size < 0) return 2;
  Parse(script, size);
  for (int i = 0; i < gActionCount; ++i)
    if (gActions[i].kind == kLoad) Run(gActions[i], 0, 0);

  gVectors[0] = DosVector(0x1B);
  gVectors[2] = gHelperDos23 = DosVector(0x23);
  const uint16_t cs = CodeSegment();
  gOld10 = DosVector(0x10);
  gOld11 = DosVector(0x11);
  gOld15 = DosVector(0x15);
  gOld16 = DosVector(0x16);
  gOld1C = DosVector(0x1C);
  gOld21 = DosVector(0x21);
  DosSetVector(0x10, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt10)), cs});
  DosSetVector(0x11, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt11)), cs});
  DosSetVector(0x15, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt15)), cs});
  DosSetVector(0x16, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt16)), cs});
  DosSetVector(0x1C, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt1C)), cs});
  DosSetVector(0x21, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&HelperInt21)), cs});
  // Stay resident: the PSP, the image and its .bss (with the hooks' stack).
  const auto paragraphs = static_cast<uint16_t>((reinterpret_cast<uint32_t>(__bss_end) + 15) >> 4);
  asm volatile("int $0x21" : : "a"(uint16_t{0x3100}), "d"(paragraphs) : "memory");
  return 3;
}
