/*
 * Pushes a whole buffer through a descriptor, looping over partial writes; on false, a leading
 * part may already be written.
 */
#include "console/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the descriptor non-blocking: wait until it takes more.
      pollfd wait{fd, POLLOUT, 0};
      // A poll that fails, as when a signal interrupts it, only leads to another write.
      if (poll(&wait, 1, -1) > 0 && (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace console
