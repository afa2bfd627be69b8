// Waiting for a descriptor (or one of two) to have something to read, with
// select(), which serves a terminal on every POSIX system (macOS's poll()
// does not take devices).
#pragma once

namespace console {

// Bit 1: first is readable (or hung up), bit 2: second is. 0 when timeoutMs
// (-1: no limit) ran out, -1 on an error or a signal. second may be -1.
int Readable(int first, int second, int timeoutMs);

}  // namespace console
