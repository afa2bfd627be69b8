// The real binary in a real pseudo-terminal, its output read into libvterm.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/pty_harness.h"
#include "tests/support/vterm_screen.h"

namespace sim {

class PtySession {
 public:
  PtySession(int rows = 25, int columns = 80);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program on the pty as its controlling terminal; inChild runs
  // in the child just before the exec (to redirect its standard files, say).
  void Start(const std::string& program, const std::function<void()>& inChild = {});

  // Starts the program as a shell starts a job: in a process group of its
  // own, under a session leader that waits for it, so that it can be stopped.
  void StartAsJob(const std::string& program);

  // The emulator answers the program's questions (cursor position, device
  // attributes) as a terminal does, unless told not to: a test then answers
  // them itself, or leaves them unanswered.
  void AnswerQueries(bool answer) { answer_ = answer; }

  void Send(std::string_view bytes);
  // Before Start: keys typed on the pty as it stands, waited for until the
  // line discipline has taken them, which their echo shows. A pty takes what
  // is sent to it later, in a kernel worker of its own: the program could set
  // its modes first, and the echo (and the cursor's move) would not come.
  void TypeBeforeStart(std::string_view keys);
  // Bytes waiting in the program's input, read by no one yet.
  int InputWaiting() const;
  void Signal(int sig);
  // The window takes a new size; the kernel tells the program with SIGWINCH.
  void Resize(int rows, int columns);
  // The emulator goes away: the program's terminal hangs up.
  void CloseMaster();
  // Waits until the program is stopped (by a signal); false if it is not in time.
  bool WaitStopped(int timeoutMs);
  // Where the output stands now, to look at what comes after it.
  std::size_t Mark() const { return output_.size(); }
  std::string OutputSince(std::size_t mark) const { return output_.substr(mark); }
  // Reads output until nothing more comes for quietMs.
  void Settle(int quietMs);

  // Reads output until pred holds for the screen or timeoutMs pass.
  bool WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs);
  bool WaitForText(std::string_view text, int timeoutMs);
  // The exit status, or 128 + n after signal n; -1 if it did not end in time.
  int WaitExit(int timeoutMs);

  termios Modes() const;  // the terminal's modes now
  termios ModesBefore() const { return before_; }
  const VtScreen& Screen() const { return screen_; }
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pty_.Pid(); }

 private:
  bool Pump(int waitMs);  // false when nothing came

  harness::Pty pty_;
  pid_t job_ = -1;  // the program itself, when it runs as a job
  int status_ = -1;
  bool answer_ = true;
  termios before_{};
  VtScreen screen_;
  std::string output_;
};

// The same modes, as far as the console touches them.
bool SameModes(const termios& a, const termios& b);

}  // namespace sim
