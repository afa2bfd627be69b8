// QLOAD.COM: DOS enough for the tests on a PC with no DOS (QEMU's PC with
// SeaBIOS), started by BOOT.BIN. The floppy's files are at 6000:0000, after
// a table of them (a name of 12 bytes, padded with zeros, then the file's
// offset from 6000:0000 and its size, 4 bytes each). It runs, as the
// dosbox tests' batch file does, QHELP.COM with SCRIPT.TXT, then QUORV.COM
// with the words of ARGS.TXT, writes its status and "DOS" (kDosWrites) at
// the cursor, and runs QDUMP.COM LATER.BIN. Each is a .COM of its own
// segment, with a PSP of its own.
//
// Its int 21h does what those programs ask of DOS: the message (09h), the
// vectors (25h, 35h), the files (3Ch create, 3Dh open, 3Eh close, 3Fh read,
// 40h write), the exits (31h resident, 4Ch). A file read is one of the
// floppy's; a file written goes out whole to the host through QEMU's debug
// console (port E9h) as lines of text:
//   open NAME | write NAME COUNT, then the COUNT bytes | close NAME
// and then "status N" for the program's exit status, "done" at the end;
// "unknown AH=xx" for a call it does not do (the call fails).
#include <stdint.h>
#include <string.h>

#include "console/dos/bios.h"
#include "tests/dos/helper/own_stack.h"

extern "C" {
uint16_t gCallerSs;
uint32_t gCallerEsp;
uint8_t gExited;  // the call ended the program: back to its Exec
uint8_t gExitStatus;
uint16_t gExecSegment;  // the program that Exec starts
uint32_t gExecEsp;
void LoaderInt21();
void LoaderIret();
void LoaderExec();
}

namespace {

using namespace console::dos;

constexpr uint16_t kFiles = 0x6000;
constexpr uint16_t kHelperSegment = 0x2000;
constexpr uint16_t kProgramSegment = 0x3000;
constexpr uint16_t kDumpSegment = 0x4000;
constexpr uint16_t kDebugPort = 0xE9;

struct FileEntry {
  char name[12];
  uint32_t offset;
  uint32_t size;
} __attribute__((packed));

// ---------------------------------------------------------------- far memory

uint32_t Linear(uint16_t segment, uint32_t offset) { return (uint32_t{segment} << 4) + offset; }

// count bytes from linear address from (below 1 MB) to to in our segment.
void CopyIn(uint32_t from, void* to, uint32_t count) {
  uint32_t offset = from & 15;
  asm volatile("pushw %%ds\n\tmovw %3, %%ds\n\tcld\n\taddr32 rep movsb\n\tpopw %%ds"
               : "+S"(offset), "+D"(to), "+c"(count)
               : "r"(static_cast<uint16_t>(from >> 4))
               : "memory");
}

void CopyOut(const void* from, uint32_t to, uint32_t count) {
  uint32_t offset = to & 15;
  asm volatile("pushw %%es\n\tmovw %3, %%es\n\tcld\n\taddr32 rep movsb\n\tpopw %%es"
               : "+S"(from), "+D"(offset), "+c"(count)
               : "r"(static_cast<uint16_t>(to >> 4))
               : "memory");
}

// ---------------------------------------------------------------- the host

void Send(const void* bytes, uint32_t count) {
  asm volatile("cld\n\taddr32 rep outsb" : "+S"(bytes), "+c"(count) : "d"(kDebugPort) : "memory");
}

void SendFar(uint32_t from, uint32_t count) {
  uint32_t offset = from & 15;
  asm volatile("pushw %%ds\n\tmovw %3, %%ds\n\tcld\n\taddr32 rep outsb\n\tpopw %%ds"
               : "+S"(offset), "+c"(count)
               : "d"(kDebugPort), "r"(static_cast<uint16_t>(from >> 4))
               : "memory");
}

uint32_t Length(const char* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Names of up to n characters, the shorter padded with zeros.
bool SameName(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void Send(const char* text) { Send(text, Length(text)); }

void SendNumber(uint32_t n) {
  char digits[12];
  int i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  Send(digits + i, sizeof digits - i);
}

// ---------------------------------------------------------------- files

// The floppy's file name, or nullptr.
const FileEntry* Find(const char* name) {
  static FileEntry table[24];
  static bool read = false;
  if (!read) {
    CopyIn(Linear(kFiles, 0), table, sizeof table);
    read = true;
  }
  for (const FileEntry& f : table) {
    if (f.name[0] == 0) break;
    if (SameName(f.name, name, sizeof f.name)) return &f;
  }
  return nullptr;
}

// Handles from 5: the open files, read from the floppy or written to the host.
struct Open {
  char name[13];
  const FileEntry* read;  // nullptr: written
  uint32_t at;
  bool used;
};
constexpr uint16_t kFirstHandle = 5;
Open gOpen[8];

Open* Handle(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + 8) return nullptr;
  Open& o = gOpen[handle - kFirstHandle];
  return o.used ? &o : nullptr;
}

int OpenSlot() {
  for (int i = 0; i < 8; ++i)
    if (!gOpen[i].used) return i;
  return -1;
}

// An ASCIIZ name at a caller's address, upper case, at most 12 characters.
void NameAt(uint32_t address, char* name) {
  CopyIn(address, name, 12);
  name[12] = 0;
  for (int i = 0; i < 12; ++i)
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 32);
}

// ---------------------------------------------------------------- int 21h

// The caller's registers as the stub saved them on its stack.
struct Frame {
  uint16_t es, ds;
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint16_t ip, cs, flags;
} __attribute__((packed));

// What the call gives back: AX and the carry.
void Result(Frame& f, uint16_t ax, bool failed) {
  f.eax = (f.eax & 0xFFFF0000u) | ax;
  f.flags = static_cast<uint16_t>(failed ? f.flags | 1 : f.flags & ~1u);
}

uint16_t Low(uint32_t r) { return static_cast<uint16_t>(r); }

void Call(Frame& f) {
  const uint8_t ah = static_cast<uint8_t>(f.eax >> 8);
  const uint32_t dsdx = Linear(f.ds, Low(f.edx));
  switch (ah) {
    case 0x09: {  // the text at DS:DX up to '$'
      for (uint32_t at = dsdx;; ++at) {
        char c;
        CopyIn(at, &c, 1);
        if (c == '$') break;
        BiosTeletype(static_cast<uint8_t>(c));
      }
      Result(f, Low(f.eax), false);
      return;
    }
    case 0x25: {  // AL's vector from DS:DX
      WriteVector(static_cast<uint8_t>(f.eax), {Low(f.edx), f.ds});
      return;
    }
    case 0x35: {  // AL's vector to ES:BX
      const FarPointer v = ReadVector(static_cast<uint8_t>(f.eax));
      f.es = v.segment;
      f.ebx = (f.ebx & 0xFFFF0000u) | v.offset;
      return;
    }
    case 0x3C:    // create DS:DX
    case 0x3D: {  // open DS:DX to read
      const int slot = OpenSlot();
      if (slot < 0) return Result(f, 4, true);
      Open& o = gOpen[slot];
      NameAt(dsdx, o.name);
      o.at = 0;
      o.read = ah == 0x3D ? Find(o.name) : nullptr;
      if (ah == 0x3D && o.read == nullptr) return Result(f, 2, true);
      o.used = true;
      if (ah == 0x3C) {
        Send("open ");
        Send(o.name);
        Send("\n");
      }
      return Result(f, static_cast<uint16_t>(kFirstHandle + slot), false);
    }
    case 0x3E: {  // close BX
      Open* o = Handle(Low(f.ebx));
      if (o == nullptr) return Result(f, 6, true);
      if (o->read == nullptr) {
        Send("close ");
        Send(o->name);
        Send("\n");
      }
      o->used = false;
      return Result(f, 0, false);
    }
    case 0x3F: {  // read CX bytes of BX to DS:DX
      Open* o = Handle(Low(f.ebx));
      if (o == nullptr || o->read == nullptr) return Result(f, 6, true);
      uint32_t count = Low(f.ecx);
      if (count > o->read->size - o->at) count = o->read->size - o->at;
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        CopyIn(Linear(kFiles, o->read->offset + o->at + i), &byte, 1);
        CopyOut(&byte, dsdx + i, 1);
      }
      o->at += count;
      return Result(f, static_cast<uint16_t>(count), false);
    }
    case 0x40: {  // write CX bytes at DS:DX to BX
      Open* o = Handle(Low(f.ebx));
      if (o == nullptr || o->read != nullptr) return Result(f, 6, true);
      Send("write ");
      Send(o->name);
      Send(" ");
      SendNumber(Low(f.ecx));
      Send("\n");
      SendFar(dsdx, Low(f.ecx));
      return Result(f, Low(f.ecx), false);
    }
    case 0x31:  // stay resident: it stays where it is
    case 0x4C:
      gExitStatus = static_cast<uint8_t>(f.eax);
      gExited = 1;
      return;
    default:
      Send("unknown AH=");
      SendNumber(ah);
      Send("\n");
      return Result(f, 1, true);
  }
}

}  // namespace

extern "C" void LoaderCall() {
  Frame f;
  CopyIn(Linear(gCallerSs, gCallerEsp), &f, sizeof f);
  Call(f);
  CopyOut(&f, Linear(gCallerSs, gCallerEsp), sizeof f);
}

// The int 21h stub: the caller's registers saved on its own stack, the call
// made on ours, and back with them, or to Exec's caller at an exit.
asm(R"(
  .bss
  .balign 16
gLoaderStack:
  .skip 4096
gLoaderStackTop:

  .text
  .code16
  .globl LoaderInt21
LoaderInt21:
)" QUORVANTELIS_ONTO_OWN_STACK("gLoaderStackTop") R"(
  calll LoaderCall
  cmpb $0, gExited
  jne LoaderBack
)" QUORVANTELIS_BACK_TO_CALLER R"(
  iretw

  .globl LoaderIret
LoaderIret:
  iretw

# Runs the .COM at gExecSegment:0100 with every segment register on its
# segment and the stack at its top, a word 0 on it (a return to the PSP's
# int 20h); gives back when it ends (LoaderBack).
  .globl LoaderExec
LoaderExec:
  pushal
  pushw %ds
  pushw %es
  movl %esp, gExecEsp
  cli
  movw gExecSegment, %ax
  movw %ax, %ds
  movw %ax, %es
  movw %ax, %ss
  movl $0xFFFE, %esp
  xorw %bx, %bx
  pushw %bx
  sti
  pushw %ax
  movw $0x100, %bx
  pushw %bx
  lretw
LoaderBack:
  cli
  movw %cs, %ax
  movw %ax, %ss
  movl %cs:gExecEsp, %esp
  popw %es
  popw %ds
  popal
  sti
  retl
  .code16gcc
)");

namespace {

// The floppy's file name made a .COM at segment with its PSP: the int 20h
// at 0, the top of memory at 2, the command tail at 80h. false where the
// floppy has no such file.
bool Load(const char* name, uint16_t segment, const char* tail) {
  const FileEntry* f = Find(name);
  if (f == nullptr) return false;
  uint8_t psp[256] = {0xCD, 0x20, 0x00, 0xA0};
  const auto length = static_cast<uint8_t>(Length(tail));
  psp[0x80] = static_cast<uint8_t>(length + (length != 0));
  if (length != 0) psp[0x81] = ' ';
  memcpy(psp + 0x81 + (length != 0), tail, length);
  psp[0x81 + (length != 0) + length] = '\r';
  CopyOut(psp, Linear(segment, 0), sizeof psp);
  for (uint32_t i = 0; i < f->size; i += 256) {
    uint8_t part[256];
    const uint32_t n = f->size - i < 256 ? f->size - i : 256;
    CopyIn(Linear(kFiles, f->offset + i), part, n);
    CopyOut(part, Linear(segment, 0x100 + i), n);
  }
  return true;
}

uint8_t Exec(uint16_t segment) {
  gExecSegment = segment;
  gExited = 0;
  LoaderExec();
  gExited = 0;
  return gExitStatus;
}

// A file of the floppy as text, at most size - 1 bytes; "" where there is none.
void ReadText(const char* name, char* into, uint32_t size) {
  const FileEntry* f = Find(name);
  const uint32_t n = f == nullptr ? 0 : (f->size < size - 1 ? f->size : size - 1);
  if (n != 0) CopyIn(Linear(kFiles, f->offset), into, n);
  into[n] = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (into[i] == '\r' || into[i] == '\n') into[i] = 0;
}

}  // namespace

int main() {
  const uint16_t cs = CodeSegment();
  WriteVector(0x21, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&LoaderInt21)), cs});
  // DOS's own Ctrl-C and critical error handlers: nothing.
  WriteVector(0x23, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&LoaderIret)), cs});
  WriteVector(0x24, {static_cast<uint16_t>(reinterpret_cast<uint32_t>(&LoaderIret)), cs});
  Send("loader\n");
  char arguments[64];
  ReadText("ARGS.TXT", arguments, sizeof arguments);
  if (!Load("QHELP.COM", kHelperSegment, "SCRIPT.TXT") || !Load("QUORV.COM", kProgramSegment, arguments) ||
      !Load("QDUMP.COM", kDumpSegment, "LATER.BIN")) {
    Send("missing file\n");
  } else {
    Exec(kHelperSegment);
    const uint8_t status = Exec(kProgramSegment);
    Send("status ");
    SendNumber(status);
    Send("\n");
    for (const char* c = "DOS\r\n"; *c != 0; ++c) BiosTeletype(static_cast<uint8_t>(*c));
    Exec(kDumpSegment);
  }
  Send("done\n");
  for (;;) Halt();
}
