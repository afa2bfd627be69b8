// A pseudo-terminal with one program on it, as a terminal emulator runs one:
// the program in a session of its own, the pty its controlling terminal and
// its standard files. What it writes is read at the master. The tests and the
// benchmarks both run the real binary through this.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

using Nanos = std::int64_t;
Nanos Now();  // monotonic
inline Nanos MsFromNow(int ms) { return Now() + Nanos{ms} * 1'000'000; }

class Pty {
 public:
  Pty(int rows, int columns);
  ~Pty();  // kills the program if it still runs
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Starts argv[0] with posix_spawn, which copies none of our memory (a start
  // costs the same however much the caller holds). env: exactly these
  // variables, or ours with nullptr; fd3, when given, is its descriptor 3.
  void Spawn(const std::vector<std::string>& argv, const std::vector<std::string>* env = nullptr, int fd3 = -1);
  // Starts program by fork, running inChild in the child just before the exec
  // (which it may also never reach: a session leader of its own, say).
  void Fork(const std::string& program, const std::function<void()>& inChild = {});

  void Send(std::string_view bytes);
  // The window takes a new size; the kernel tells the program with SIGWINCH.
  void Resize(int rows, int columns);
  // The emulator goes away: the program's terminal hangs up.
  void Hangup();

  struct Woke {
    std::size_t bytes = 0;  // appended to the output
    bool other = false;     // the other descriptor is readable (or closed)
  };
  // Waits up to waitMs for output, or for other (when not -1) to be readable;
  // appends what the program wrote to out.
  Woke Pump(int waitMs, std::string& out, int other = -1);

  // Its exit status, or 128 + n after signal n, if it has ended; -1 while it
  // runs. Takes its resource use along when usage is given.
  int Reap(rusage* usage = nullptr);
  void Kill();

  pid_t Pid() const { return pid_; }
  int Slave() const { return slave_; }
  bool Open() const { return master_ >= 0; }

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open, so output is never lost to a hang-up
  std::string slaveName_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace harness
