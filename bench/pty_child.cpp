/*
 * Runs a program in a pseudo-terminal and collects two streams: what it draws and the lines it
 * writes to a report pipe. Pump reads both, and the waiting methods loop over it, so terminal
 * output keeps draining while a caller waits for a report or for the end. The /proc counters must
 * be read before Wait reaps the child.
 */
#include "bench/pty_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

namespace {

// The number after "key:" on its line of a /proc/<pid>/ file; -1 if there is none.
long ProcField(int pid, const char* file, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon must follow the key directly, so a longer name that starts with the key does not
    // match.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':') {
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

PtyChild::PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool keepOutput)
    : pty_(25, 80), keepOutput_(keepOutput) {
  int pipeFds[2];
  // Close-on-exec matters because children are started from several threads: a write end inherited
  // by another child would keep this pipe from reaching its end.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  reports_ = pipeFds[0];
  started_ = Now();
  pty_.Spawn(argv, &env, pipeFds[1]);
  // Our own copy of the write end has to go, or the read end would never see end of file.
  close(pipeFds[1]);
}

PtyChild::~PtyChild() {
  if (reports_ >= 0) close(reports_);
}

void PtyChild::Kill() {
  pty_.Kill();
  ended_ = true;
}

bool PtyChild::Pump(int waitMs) {
  std::string got;
  const harness::Pty::Woke woke = pty_.Pump(waitMs, got, reports_);
  if (woke.bytes > 0) {
    // Zero stands for no byte yet, so only the first arrival sets the time.
    if (firstByte_ == 0) firstByte_ = Now();
    bytes_ += woke.bytes;
    if (keepOutput_) output_ += got;
  }
  if (woke.other) {
    char buffer[4096];
    const ssize_t n = read(reports_, buffer, sizeof buffer);
    if (n > 0) {
      reportBuffer_.append(buffer, static_cast<std::size_t>(n));
      // A read can stop in the middle of a line: "a\nb" queues "a" and keeps "b" for the next
      // read.
      for (std::size_t end; (end = reportBuffer_.find('\n')) != std::string::npos;) {
        reportLines_.push_back(reportBuffer_.substr(0, end));
        reportBuffer_.erase(0, end + 1);
      }
    } else {
      close(reports_);  // every writer is gone
      reports_ = -1;
    }
  }
  return woke.bytes > 0 || woke.other;
}

// Lines already queued are returned even after the pipe has closed. An empty string means the time
// ran out or no writer is left.
std::string PtyChild::NextReport(int timeoutMs) {
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (reportLines_.empty() && reports_ >= 0 && Now() < end) Pump(10);
  if (reportLines_.empty()) return "";
  std::string line = reportLines_.front();
  reportLines_.erase(reportLines_.begin());
  return line;
}

// Needs keepOutput; without it output_ stays empty and this can only time out, unless text is
// empty.
bool PtyChild::WaitForText(std::string_view text, int quietMs, int timeoutMs) {
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (output_.find(text) == std::string::npos) {
    if (Now() >= end) return false;
    Pump(10);
  }
  Quiet(quietMs);
  return true;
}

void PtyChild::Quiet(int quietMs) {
  Nanos last = Now();
  // A drawn byte or any activity on the report pipe restarts the count. For 50 ms each Pump waits
  // up to 13 ms.
  while (Now() - last < Nanos{quietMs} * 1'000'000) {
    if (Pump(quietMs / 4 + 1)) last = Now();
  }
}

bool PtyChild::WaitForFirstByte(int timeoutMs) {
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (firstByte_ == 0 && Now() < end) Pump(1);
  return firstByte_ != 0;
}

void PtyChild::Send(std::string_view bytes) { pty_.Send(bytes); }

Nanos PtyChild::Cpu() const {
  // The first figure is the time spent on a CPU, in nanoseconds.
  std::ifstream stat("/proc/" + std::to_string(pty_.Pid()) + "/schedstat");
  // Stays -1 when the file cannot be opened.
  Nanos onCpu = -1;
  stat >> onCpu;
  return onCpu;
}

long PtyChild::WriteCalls() const { return ProcField(pty_.Pid(), "io", "syscw"); }

long PtyChild::PeakRssKiB() const { return ProcField(pty_.Pid(), "status", "VmHWM"); }

PtyChild::Ended PtyChild::Wait(int timeoutMs) {
  Ended ended;
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (!ended_) {
    // A negative status means there is nothing to reap yet.
    ended.status = pty_.Reap(&ended.usage);
    if (ended.status >= 0) {
      ended_ = true;
      break;
    }
    if (Now() >= end) return ended;
    Pump(5);
  }
  // The last output may still be in the terminal after the child has ended, so it is drained
  // before returning.
  Quiet(20);
  return ended;
}

std::int64_t Field(const std::string& report, std::string_view key) {
  // The blank put before both key and report makes only a whole key match, even at the start. The
  // added blank shifts positions by one, hence the - 1: in "idle cpu_ns=5" the match is at 5, and
  // 5 + 8 - 1 = 12 is the digit.
  const std::string wanted = " " + std::string(key) + "=";
  const std::size_t at = (" " + report).find(wanted);
  if (at == std::string::npos) return -1;
  return std::strtoll(report.c_str() + at + wanted.size() - 1, nullptr, 10);
}

}  // namespace bench
