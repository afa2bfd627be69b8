#include "console/dos/pc_clock.h"

#include "console/dos/bios.h"

namespace console::dos {

Nanos PcClock::Now() {
  const uint32_t ticks = BiosTicks();
  if (!started_) {
    started_ = true;
    first_ = last_ = ticks;
  }
  if (ticks < last_) ++days_;  // midnight
  last_ = ticks;
  const int64_t elapsed = days_ * kTicksPerDay + ticks - first_;
  return elapsed * kTickNanos;
}

}  // namespace console::dos
