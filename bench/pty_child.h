// A program run in a pseudo-terminal of its own, 80 x 25, as a user would run
// it: what it puts on the terminal is counted at the master, what it reports
// on file descriptor 3 is read line by line, and the kernel's figures for the
// process (CPU time, write calls, peak memory) are read as it runs and ends.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_harness.h"

namespace bench {

using harness::Nanos;
using harness::Now;

class PtyChild {
 public:
  // Forks and execs argv[0] with exactly env as its environment. What it
  // writes is counted, and kept only with keepOutput.
  PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool keepOutput = false);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Reads the terminal until the next line on descriptor 3; "" when the
  // program ended or timeoutMs passed first.
  std::string NextReport(int timeoutMs);
  // Reads the terminal until text has come and then nothing for quietMs
  // (with keepOutput).
  bool WaitForText(std::string_view text, int quietMs, int timeoutMs);
  // Reads the terminal until nothing came for quietMs.
  void Quiet(int quietMs);
  // Reads the terminal until its first byte; false after timeoutMs.
  bool WaitForFirstByte(int timeoutMs);
  void Send(std::string_view bytes);

  std::size_t Bytes() const { return bytes_; }
  const std::string& Output() const { return output_; }
  Nanos Started() const { return started_; }      // just before the fork
  Nanos FirstByte() const { return firstByte_; }  // 0 until it came

  // The process's CPU time so far (user + system), from the scheduler.
  Nanos Cpu() const;
  // Its write calls so far.
  long WriteCalls() const;
  // The peak of its resident memory since its exec, in KiB. (A child's
  // ru_maxrss would also count the pages of ours it held between fork and exec.)
  long PeakRssKiB() const;

  struct Ended {
    int status = -1;  // exit status, 128 + n after signal n, -1 when it did not end
    rusage usage{};
  };
  // Waits for the end, reading the terminal meanwhile.
  Ended Wait(int timeoutMs);
  void Kill();

 private:
  // One poll over the terminal and the reports; false when nothing came.
  bool Pump(int waitMs);

  harness::Pty pty_;
  int reports_ = -1;
  bool ended_ = false;
  bool keepOutput_ = false;
  Nanos started_ = 0;
  Nanos firstByte_ = 0;
  std::size_t bytes_ = 0;
  std::string output_;
  std::string reportBuffer_;
  std::vector<std::string> reportLines_;
};

// The value of key=N in a report line; -1 when it is not there.
std::int64_t Field(const std::string& report, std::string_view key);

}  // namespace bench
