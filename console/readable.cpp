/*
 * Builds a descriptor set, blocks in select(), and turns the set it leaves into a two-bit mask.
 */
#include "console/readable.h"

#include <sys/select.h>

namespace console {

int Readable(int first, int second, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(first, &set);
  // A negative second must stay out: FD_SET on it is undefined.
  if (second >= 0) FD_SET(second, &set);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int highest = second > first ? second : first;
  const int n = select(highest + 1, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit);
  if (n <= 0) return n;
  return (FD_ISSET(first, &set) ? 1 : 0) | (second >= 0 && FD_ISSET(second, &set) ? 2 : 0);
}

}  // namespace console
