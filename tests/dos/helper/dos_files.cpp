/*
 * Reads or writes a whole file with DOS calls through int 21h: open or create, one transfer,
 * close.
 */
#include "tests/dos/helper/dos_files.h"

namespace {

// One DOS call with AX, BX, CX, DX given; AX back, or -1 with the carry set.
int32_t Dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx) {
  uint16_t result = ax;
  uint8_t failed = 0;
  // DOS takes the address as DS:DX, so the name or buffer has to lie in the segment DS holds.
  auto offset = static_cast<uint16_t>(reinterpret_cast<uint32_t>(dx));
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(result), "=qm"(failed), "+b"(bx), "+c"(cx), "+d"(offset)
               :
               : "esi", "edi", "cc", "memory");
  return failed ? -1 : result;
}

}  // namespace

int ReadWholeFile(const char* name, void* into, uint16_t size) {
  const int32_t handle = Dos(0x3D00, 0, 0, name);
  if (handle < 0) return -1;
  const int32_t count = Dos(0x3F00, static_cast<uint16_t>(handle), size, into);
  Dos(0x3E00, static_cast<uint16_t>(handle), 0, nullptr);
  return count;
}

bool WriteWholeFile(const char* name, const void* bytes, uint16_t count) {
  const int32_t handle = Dos(0x3C00, 0, 0, name);
  if (handle < 0) return false;
  const int32_t written = Dos(0x4000, static_cast<uint16_t>(handle), count, bytes);
  // The close comes first so that it happens even after a failed write. A full disk can shorten a
  // write without setting carry, hence the count test.
  return Dos(0x3E00, static_cast<uint16_t>(handle), 0, nullptr) >= 0 && written == count;
}
