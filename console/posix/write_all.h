// Writing a whole buffer to a file descriptor that may take it in pieces.
#pragma once

#include <string_view>

namespace console {

// Writes every byte of bytes to fd, through partial writes, EINTR and (on a
// non-blocking descriptor) EAGAIN; false when fd takes no more (hung up, closed).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace console
