#include "bench/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

Nanos Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The number after "key:" on its line of a /proc/<pid>/ file; -1 if there is none.
long ProcField(int pid, const char* file, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':') {
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

PtyChild::PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool keepOutput)
    : keepOutput_(keepOutput) {
  // One child at a time is made, so that no other child, started meanwhile
  // from another thread, takes along this one's descriptors.
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  char slaveName[128];
  if (openpty(&master_, &slave_, slaveName, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  reports_ = pipeFds[0];
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // A session of its own, where opening the pty makes it the controlling
  // terminal. posix_spawn does not copy our memory as fork would: starting
  // costs the same however much the bench holds.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);  // the copy is not closed on exec
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  started_ = Now();
  const int failed = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipeFds[1]);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

PtyChild::~PtyChild() {
  Kill();
  close(master_);
  close(slave_);
  close(reports_);
}

void PtyChild::Kill() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
  }
}

bool PtyChild::Pump(int waitMs) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
  if (poll(fds, reports_ >= 0 ? 2 : 1, waitMs) <= 0) return false;
  bool got = false;
  if (fds[0].revents & POLLIN) {
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      if (firstByte_ == 0) firstByte_ = Now();
      bytes_ += static_cast<std::size_t>(n);
      if (keepOutput_) output_.append(buffer, static_cast<std::size_t>(n));
      got = true;
    }
  }
  if (fds[1].revents & (POLLIN | POLLHUP)) {
    char buffer[4096];
    const ssize_t n = read(reports_, buffer, sizeof buffer);
    if (n > 0) {
      reportBuffer_.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = reportBuffer_.find('\n')) != std::string::npos;) {
        reportLines_.push_back(reportBuffer_.substr(0, end));
        reportBuffer_.erase(0, end + 1);
      }
      got = true;
    } else {
      close(reports_);  // every writer is gone
      reports_ = -1;
    }
  }
  return got;
}

std::string PtyChild::NextReport(int timeoutMs) {
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (reportLines_.empty() && reports_ >= 0 && Now() < end) Pump(10);
  if (reportLines_.empty()) return "";
  std::string line = reportLines_.front();
  reportLines_.erase(reportLines_.begin());
  return line;
}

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
  while (Now() - last < Nanos{quietMs} * 1'000'000) {
    if (Pump(quietMs / 4 + 1)) last = Now();
  }
}

bool PtyChild::WaitForFirstByte(int timeoutMs) {
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (firstByte_ == 0 && Now() < end) Pump(1);
  return firstByte_ != 0;
}

void PtyChild::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Nanos PtyChild::Cpu() const {
  // The first figure is the time spent on a CPU, in nanoseconds.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
  Nanos onCpu = -1;
  stat >> onCpu;
  return onCpu;
}

long PtyChild::WriteCalls() const { return ProcField(pid_, "io", "syscw"); }

long PtyChild::PeakRssKiB() const { return ProcField(pid_, "status", "VmHWM"); }

PtyChild::Ended PtyChild::Wait(int timeoutMs) {
  Ended ended;
  const Nanos end = Now() + Nanos{timeoutMs} * 1'000'000;
  while (!ended_) {
    int raw = 0;
    if (wait4(pid_, &raw, WNOHANG, &ended.usage) == pid_) {
      ended_ = true;
      ended.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (Now() >= end) return ended;
    Pump(5);
  }
  Quiet(20);
  return ended;
}

std::int64_t Field(const std::string& report, std::string_view key) {
  const std::string wanted = " " + std::string(key) + "=";
  const std::size_t at = (" " + report).find(wanted);
  if (at == std::string::npos) return -1;
  return std::strtoll(report.c_str() + at + wanted.size() - 1, nullptr, 10);
}

}  // namespace bench
