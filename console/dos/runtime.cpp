// The few C library and compiler helpers the program needs, for a build
// without either: the 32-bit libgcc is protected-mode code and cannot be
// linked into a real-mode program.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
  void* start = to;
  asm volatile("cld\n\taddr32 rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return start;
}

// Not made into a call of itself by the optimiser.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void* memmove(void* to, const void* from, size_t count) {
  if (to <= from) return memcpy(to, from, count);
  auto* t = static_cast<uint8_t*>(to) + count;
  auto* f = static_cast<const uint8_t*>(from) + count;
  while (count-- > 0) *--t = *--f;
  return to;
}

void* memset(void* to, int value, size_t count) {
  void* start = to;
  asm volatile("cld\n\taddr32 rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return start;
}

int memcmp(const void* a, const void* b, size_t count) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (; count > 0; --count, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

// Toward zero, on the coprocessor with its rounding set to chop.
double trunc(double x) {
  uint16_t saved, chop;
  asm volatile("fnstcw %0" : "=m"(saved));
  chop = static_cast<uint16_t>(saved | 0x0C00);
  asm volatile("fldcw %2\n\tfrndint\n\tfldcw %1" : "+t"(x) : "m"(saved), "m"(chop));
  return x;
}

// The nearest whole number, halves away from zero.
long lround(double x) { return static_cast<long>(x < 0 ? -trunc(0.5 - x) : trunc(x + 0.5)); }

// 64-bit division, a bit at a time.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
  uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= uint64_t{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = r;
  return q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

static uint64_t Magnitude(int64_t x) { return x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x); }

int64_t __divdi3(int64_t n, int64_t d) {
  const uint64_t q = __udivdi3(Magnitude(n), Magnitude(d));
  return static_cast<int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __moddi3(int64_t n, int64_t d) {
  const uint64_t r = __umoddi3(Magnitude(n), Magnitude(d));
  return static_cast<int64_t>(n < 0 ? 0 - r : r);
}

}  // extern "C"
