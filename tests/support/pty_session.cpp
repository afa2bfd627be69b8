#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim {
namespace {

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

}  // namespace

PtySession::PtySession(int rows, int columns) : screen_(rows, columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &before_);
}

PtySession::~PtySession() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::Start(const std::string& program, const std::function<void()>& inChild) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    if (inChild) inChild();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

void PtySession::StartAsJob(const std::string& program) {
  int told[2];
  if (pipe(told) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The session leader, a shell in miniature.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      // Taking the foreground from a background group would stop us on SIGTTOU.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(slave_, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    [[maybe_unused]] ssize_t ignored = write(told[1], &job, sizeof job);
    int raw = 0;
    while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(raw)) {
      signal(WTERMSIG(raw), SIG_DFL);
      raise(WTERMSIG(raw));
    }
    _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 1);
  }
  close(told[1]);
  if (read(told[0], &job_, sizeof job_) != sizeof job_) throw std::runtime_error("no job");
  close(told[0]);
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Signal(int sig) { kill(job_ > 0 ? job_ : pid_, sig); }

void PtySession::Resize(int rows, int columns) {
  // As a terminal does: what was sent before is shown at the old size, then
  // the window changes, then the program is told.
  while (Pump(0)) {
  }
  screen_.Resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::CloseMaster() {
  close(master_);
  master_ = -1;
  // Our own end of the slave would keep the line up: let it go too.
  close(slave_);
  slave_ = -1;
}

bool PtySession::WaitStopped(int timeoutMs) {
  const long long end = NowMs() + timeoutMs;
  const std::string stat = "/proc/" + std::to_string(job_ > 0 ? job_ : pid_) + "/stat";
  while (NowMs() < end) {
    // The state follows the command's name in parentheses: T when stopped.
    if (FILE* f = std::fopen(stat.c_str(), "r")) {
      char line[512] = {};
      const bool read = std::fgets(line, sizeof line, f) != nullptr;
      std::fclose(f);
      const char* close = read ? std::strrchr(line, ')') : nullptr;
      if (close != nullptr && close[1] == ' ' && close[2] == 'T') return true;
    }
    Pump(10);
  }
  return false;
}

void PtySession::Settle(int quietMs) {
  while (Pump(quietMs)) {
  }
}

bool PtySession::Pump(int waitMs) {
  if (master_ < 0) {
    poll(nullptr, 0, waitMs);
    return false;
  }
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, waitMs) <= 0 || (fd.revents & POLLIN) == 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<size_t>(n));
  screen_.Feed({buffer, static_cast<size_t>(n)});
  return true;
}

bool PtySession::WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs) {
  const long long end = NowMs() + timeoutMs;
  while (!pred(screen_)) {
    const long long left = end - NowMs();
    if (left <= 0) return false;
    Pump(static_cast<int>(left < 50 ? left : 50));
  }
  return true;
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitFor(
      [text](const VtScreen& s) {
        for (int r = 1; r <= s.Rows(); ++r)
          if (s.RowText(r).find(text) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

int PtySession::WaitExit(int timeoutMs) {
  const long long end = NowMs() + timeoutMs;
  while (status_ < 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (NowMs() >= end) return -1;
    Pump(20);
  }
  while (Pump(50)) {
  }
  return status_;
}

termios PtySession::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace sim
