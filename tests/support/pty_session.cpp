/*
 * Joins a program on a pseudo-terminal to an emulated screen, so that tests can wait for what a
 * user would see. Output takes one path: Pump appends it to output_ and feeds just the new part to
 * the screen, whose replies go back to the program as input. The waits with a time limit are loops
 * around Pump, so the program is not held up by a full terminal while a test waits. The process
 * looked at is the job if StartAsJob made one, otherwise the program itself.
 */
#include "tests/support/pty_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim {
namespace {

harness::Nanos Deadline(int timeoutMs) { return harness::MsFromNow(timeoutMs); }
// Rounds up, so 0.4 ms left gives 1 and 0 means the deadline has passed; rounding down would end a
// wait early.
int MsLeft(harness::Nanos deadline) {
  const harness::Nanos left = deadline - harness::Now();
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

}  // namespace

// The modes are read before any program starts, which makes them the state to compare with
// afterwards. answer_ is looked at for each reply, not once here.
PtySession::PtySession(int rows, int columns) : pty_(rows, columns), screen_(rows, columns) {
  tcgetattr(pty_.Slave(), &before_);
  screen_.OnReply([this](std::string_view reply) {
    if (answer_) pty_.Send(reply);
  });
}

PtySession::~PtySession() = default;

void PtySession::Start(const std::string& program, const std::function<void()>& inChild) {
  pty_.Fork(program, inChild);
}

// Three processes take part: the test, the leader and the job. Only the leader learns the job's
// pid from fork, so it sends it back through the pipe for Signal and WaitStopped.
void PtySession::StartAsJob(const std::string& program) {
  int told[2];
  if (pipe(told) != 0) throw std::runtime_error("pipe failed");
  const int slave = pty_.Slave();
  // The session leader, a shell in miniature, runs the program as its job.
  pty_.Fork(program, [&] {
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      // Taking the foreground from a background group would stop us on SIGTTOU.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      return;  // on to the exec
    }
    // Leader and job both set the group, as either may run first. The pid is sent after this, so
    // the group exists once the test knows the job.
    setpgid(job, job);
    [[maybe_unused]] ssize_t ignored = write(told[1], &job, sizeof job);
    int raw = 0;
    // Without WUNTRACED this returns only when the job ends, so the leader stays while the job is
    // stopped.
    while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(raw)) {
      // The leader dies of the same signal, so the harness reports the job's end as its own:
      // SIGTERM (15) gives 143. The default action is restored first, or an ignored signal would
      // not end it.
      signal(WTERMSIG(raw), SIG_DFL);
      raise(WTERMSIG(raw));
    }
    _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 1);
  });
  // With our own writing end open, the read could never see end of file if the leader failed
  // before writing.
  close(told[1]);
  if (read(told[0], &job_, sizeof job_) != sizeof job_) throw std::runtime_error("no job");
  close(told[0]);
}

void PtySession::Send(std::string_view bytes) { pty_.Send(bytes); }

// With no program running, the terminal itself echoes input, and the echo proves that the keys
// have arrived. They must be keys it echoes unchanged, and the search starts at the mark so that
// earlier output cannot match.
void PtySession::TypeBeforeStart(std::string_view keys) {
  const std::size_t mark = Mark();
  pty_.Send(keys);
  const harness::Nanos end = Deadline(5000);
  while (OutputSince(mark).find(keys) == std::string::npos) {
    if (harness::Now() >= end) throw std::runtime_error("the pty did not echo the keys typed before the start");
    Pump(50);
  }
}

int PtySession::InputWaiting() const {
  int waiting = 0;
  return ioctl(pty_.Slave(), FIONREAD, &waiting) == 0 ? waiting : -1;
}

// Goes to the one process, not its group, and to the job rather than its leader.
void PtySession::Signal(int sig) { kill(job_ > 0 ? job_ : pty_.Pid(), sig); }

void PtySession::Resize(int rows, int columns) {
  // As a terminal does: what was sent before is shown at the old size, then
  // the window changes, then the program is told.
  while (Pump(0)) {
  }
  screen_.Resize(rows, columns);
  pty_.Resize(rows, columns);
}

void PtySession::CloseMaster() { pty_.Hangup(); }

bool PtySession::WaitStopped(int timeoutMs) {
  const harness::Nanos end = Deadline(timeoutMs);
  const std::string stat = "/proc/" + std::to_string(job_ > 0 ? job_ : pty_.Pid()) + "/stat";
  while (harness::Now() < end) {
    // The state follows the command's name in parentheses: T when stopped.
    if (FILE* f = std::fopen(stat.c_str(), "r")) {
      char line[512] = {};
      const bool read = std::fgets(line, sizeof line, f) != nullptr;
      std::fclose(f);
      // The name may itself hold a parenthesis, so the last one counts: in "42 (a) b) T" the state
      // follows the second.
      const char* close = read ? std::strrchr(line, ')') : nullptr;
      if (close != nullptr && close[1] == ' ' && close[2] == 'T') return true;
    }
    Pump(10);
  }
  return false;
}

// Each output starts the quiet time again and there is no overall limit, so the program must pause
// for quietMs at some point.
void PtySession::Settle(int quietMs) {
  while (Pump(quietMs)) {
  }
}

bool PtySession::Pump(int waitMs) {
  const std::size_t before = output_.size();
  if (pty_.Pump(waitMs, output_).bytes == 0) return false;
  screen_.Feed(std::string_view(output_).substr(before));
  return true;
}

// The screen is checked before any waiting, so a condition already met succeeds even with a
// timeout of 0.
bool PtySession::WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs) {
  const harness::Nanos end = Deadline(timeoutMs);
  while (!pred(screen_)) {
    const int left = MsLeft(end);
    if (left <= 0) return false;
    Pump(left < 50 ? left : 50);
  }
  return true;
}

// The text must stand within one row; one that wraps onto the next is not found.
bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitFor(
      [text](const VtScreen& s) {
        for (int r = 1; r <= s.Rows(); ++r)
          if (s.RowText(r).find(text) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

// Pumps while waiting, since a program blocked on a full terminal would never end. What it wrote
// last is read after its end, so the screen is complete on return. After a timeout it gives -1 and
// leaves the program running.
int PtySession::WaitExit(int timeoutMs) {
  const harness::Nanos end = Deadline(timeoutMs);
  while (status_ < 0) {
    status_ = pty_.Reap();
    if (status_ >= 0) break;
    if (harness::Now() >= end) return -1;
    Pump(20);
  }
  while (Pump(50)) {
  }
  return status_;
}

termios PtySession::Modes() const {
  termios modes{};
  tcgetattr(pty_.Slave(), &modes);
  return modes;
}

// Compares the flags and control characters field by field; line speeds do not count.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace sim
