#include "console/dos/pc_clock.h"

#include "console/dos/bios.h"

namespace console::dos {

Nanos PcClock::Now() {
  const TimerReading now = ReadTimer();
  if (!started_) {
    started_ = true;
    first_ = last_ = now.ticks;
  }
  if (now.ticks < last_) ++days_;  // midnight
  last_ = now.ticks;
  const int64_t cycles = (days_ * kTicksPerDay + now.ticks - first_) * 65536 + now.cycles;
  // 838.0965 ns a cycle, as 3432843 / 4096: no 64-bit division.
  const Nanos at = cycles * 3432843 / 4096;
  // A reading between the chip's new tick and the BIOS's count of it never
  // takes the clock back.
  if (at > latest_) latest_ = at;
  return latest_;
}

}  // namespace console::dos
