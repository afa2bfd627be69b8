/*
 * Runs one program on a pseudo-terminal and carries bytes between it and the caller. The
 * constructor opens both ends, Spawn or Fork then puts the program on the slave, and Send and Pump
 * work on the master. Reap or Kill collects the program's end once and keeps the status, so later
 * calls do not wait for the same process again. Opening and starting share one lock across all
 * objects.
 */
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace harness {
namespace {

// One program at a time is started, so that none started meanwhile from
// another thread takes along another one's descriptors.
std::mutex starting;

// The pointers lead into the given strings, which must stay alive and unchanged while the list is
// in use. The null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2,000,000,005.
Nanos Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanos{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

Pty::Pty(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  char name[128];
  // Held until both descriptors are marked close-on-exec, since a program started between openpty
  // and fcntl would inherit them.
  const std::lock_guard<std::mutex> lock(starting);
  if (openpty(&master_, &slave_, name, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  slaveName_ = name;
  // The mark does not pass to copies made with dup2, so the program keeps its standard files and
  // loses these two.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

// The program is ended and collected first; an end that Hangup already closed is -1 and skipped.
Pty::~Pty() {
  Kill();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void Pty::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>* env, int fd3) {
  const std::lock_guard<std::mutex> lock(starting);
  // In a session of its own, opening the pty makes it the controlling terminal.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slaveName_.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);  // the copy is not closed on exec
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = env != nullptr ? Pointers(*env) : std::vector<char*>{};
  // posix_spawn returns the error number instead of setting errno. The result is kept until the
  // attributes and actions are freed, so a failed start leaks neither.
  const int failed = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), env != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

// Returns in the parent only; the child ends in the exec, in inChild or in _exit.
void Pty::Fork(const std::string& program, const std::function<void()>& inChild) {
  const std::lock_guard<std::mutex> lock(starting);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    // Only a session leader without a controlling terminal can take one, so this must come before
    // TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (inChild) inChild();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // 127 is the shell's status for a command it cannot find. _exit keeps the child from flushing
    // output buffers copied from the parent.
    _exit(127);
  }
}

// A write may take only part of the bytes, so the rest is sent again. A failed write, or a master
// already closed, drops what is left without a report.
void Pty::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Pty::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void Pty::Hangup() {
  close(master_);
  master_ = -1;
  // Our own end of the slave would keep the line up: let it go too.
  close(slave_);
  slave_ = -1;
}

// Does one read of at most 64 KiB, so callers loop to get everything. A timeout and a failed poll
// both give the empty result.
Pty::Woke Pty::Pump(int waitMs, std::string& out, int other) {
  Woke woke;
  pollfd fds[2] = {{master_, POLLIN, 0}, {other, POLLIN, 0}};
  // With the master gone, poll still waits on the other (or just waits).
  if (poll(fds, 2, waitMs) <= 0) return woke;
  if (fds[0].revents & POLLIN) {
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      woke.bytes = static_cast<std::size_t>(n);
    }
  }
  // A closed pipe can report POLLHUP without POLLIN, so both count.
  woke.other = (fds[1].revents & (POLLIN | POLLHUP)) != 0;
  return woke;
}

// Never blocks. Exit status 3 gives 3, and an end by SIGKILL (9) gives 137. Usage is filled by the
// call that collects the program, not by later ones.
int Pty::Reap(rusage* usage) {
  if (status_ >= 0 || pid_ <= 0) return status_;
  int raw = 0;
  rusage ignored{};
  pid_t got;
  while ((got = wait4(pid_, &raw, WNOHANG, usage != nullptr ? usage : &ignored)) < 0 && errno == EINTR) {
  }
  if (got == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

// Waits after the signal so that no zombie stays behind; the status becomes 137.
void Pty::Kill() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = 128 + SIGKILL;
  }
}

}  // namespace harness
