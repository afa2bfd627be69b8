// The PC's own timer as a monotonic clock: the BIOS's tick count (18.2 Hz,
// back to 0 at midnight), counted on across midnight, and the timer chip's
// count within the tick for finer steps.
#pragma once

#include <stdint.h>

#include "console/platform.h"

namespace console::dos {

// 65536 cycles of the 1.193182 MHz timer chip.
inline constexpr Nanos kTickNanos = 54'925'439;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

class PcClock {
 public:
  // Nanoseconds since the first call.
  Nanos Now();

 private:
  bool started_ = false;
  uint32_t first_ = 0;
  uint32_t last_ = 0;
  int64_t days_ = 0;
  Nanos latest_ = 0;
};

}  // namespace console::dos
