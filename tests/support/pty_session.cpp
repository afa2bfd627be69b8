#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
  close(master_);
  close(slave_);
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

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Signal(int sig) { kill(pid_, sig); }

bool PtySession::Pump(int waitMs) {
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
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace sim
