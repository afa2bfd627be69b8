// Preloaded into the program (LD_PRELOAD), this poll() behaves as macOS's
// does with devices: a terminal among the descriptors is answered at once
// with POLLNVAL, whatever waits on it. The other descriptors are polled by
// the C library's own poll(), without waiting, when a terminal is there.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMs) {
  using Poll = int (*)(pollfd*, nfds_t, int);
  static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  bool terminal = false;
  for (nfds_t i = 0; i < count; ++i) terminal = terminal || (fds[i].fd >= 0 && isatty(fds[i].fd));
  if (!terminal) return real(fds, count, timeoutMs);
  int ready = real(fds, count, 0);
  if (ready < 0) ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd < 0 || !isatty(fds[i].fd)) continue;
    if (fds[i].revents == 0) ++ready;
    fds[i].revents = POLLNVAL;
  }
  return ready;
}
