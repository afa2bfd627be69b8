// The built program in a real pseudo-terminal, as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/pty_session.h"

namespace {

using sim::PtySession;

// Runs the built binary as a separate process and judges it from outside: by its screen, its
// output, its exit status and the terminal modes it leaves. Most tests open a fresh
// pseudo-terminal, start the program, wait for a known text and only then send a key or a signal,
// so input never races the screen it is meant for. The last test instead forks by hand, to take
// the terminal away.
const std::string kProgram = QUORVANTELIS_BINARY;
const std::string kFull = "\xe2\x96\x88";

bool BlockShown(const sim::VtScreen& s) {
  for (int r = 1; r <= 24; ++r)
    if (s.RowText(r).find(kFull) != std::string::npos) return true;
  return false;
}

// "^C" as the interrupt writes it at the cursor: after a block at column 75
// the cursor is in column 80, and the "C" wraps to the next row. (Blocks
// never reach row 25, so neither does the echo.)
bool ShowsTheInterruptEcho(const sim::VtScreen& s) {
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c)
      if (s.At(c, r).glyph == "^" && (c < 80 ? s.At(c + 1, r) : s.At(1, r + 1)).glyph == "C") return true;
  return false;
}

// The ASSERT_ macros need a void function and return only from this helper, not from the test that
// called it.
void ReachTheBlocks(PtySession& pty) {
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
  pty.Send("x");
  ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
  ASSERT_TRUE(pty.WaitFor(BlockShown, 5000)) << "no block";
}

TEST(Program, AKeyEndsTheRunWithTheGoodbyeAndStatusZero) {
  PtySession pty;
  pty.Start(kProgram);
  ReachTheBlocks(pty);
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
  // The goodbye is 50 characters long, so the cut leaves out whatever follows it in the row.
  EXPECT_EQ(pty.Screen().RowText(1).substr(0, 50), "GOODBYE AND THANK YOU FOR USING KESTRAVON SOFTWARE");
  EXPECT_EQ(pty.Screen().At(1, 1).fg, 14);
  EXPECT_EQ(pty.Screen().CursorColumn(), 1);
  EXPECT_EQ(pty.Screen().CursorRow(), 4);
  // The shell writes on from the cursor, and the terminal draws the cursor,
  // in the cells' colours: the start's, not the last block's.
  int otherColours = 0;
  for (int r = 4; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) otherColours += pty.Screen().At(c, r).fg != 7 || pty.Screen().At(c, r).bg != 0;
  EXPECT_EQ(otherColours, 0) << "blanks from the cursor on not in light gray on black";
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "the terminal's modes are back";
  // These four bytes must be the very last output; anything written after the reset fails here.
  EXPECT_EQ(pty.Output().substr(pty.Output().size() - 4), "\x1b[0m") << "colours reset for the shell";
}

TEST(Program, TheInterruptKeyEndsItWithStatus255) {
  PtySession pty;
  pty.Start(kProgram);
  ReachTheBlocks(pty);
  pty.Send("\x1c");  // Ctrl-backslash
  EXPECT_EQ(pty.WaitExit(10'000), 255);
  EXPECT_TRUE(pty.WaitFor(ShowsTheInterruptEcho, 100));
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
}

TEST(Program, CtrlCIsAnOrdinaryKey) {
  PtySession pty;
  pty.Start(kProgram);
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000));
  pty.Send("\x03");
  EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000)) << "Ctrl-C started the run like any key";
  pty.Send("\x03");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
}

TEST(Program, WorksOnTheTerminalWhateverItsStandardFilesAre) {
  PtySession pty;
  // This runs in the child before the program starts. With input and output on /dev/null, keys and
  // screen can only pass through the controlling terminal.
  pty.Start(kProgram, [] {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
  });
  ReachTheBlocks(pty);
  pty.Signal(SIGTERM);
  // SIGTERM is 15, so the status expected is 143.
  EXPECT_EQ(pty.WaitExit(5000), 128 + SIGTERM) << "ends by the signal, as the shell expects";
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
}

TEST(Program, InATerminalSmallerThan80By25ItWaitsAndSaysSo) {
  // Rows come first here, while the program's message gives columns first: "80 x 24".
  PtySession pty(24, 80);
  pty.Start(kProgram);
  EXPECT_TRUE(pty.WaitForText("quorvantelis needs a window of 80 x 25.", 5000)) << pty.Output();
  EXPECT_TRUE(pty.WaitForText("This one is 80 x 24.", 100));
  // Marked before the key is sent, so that the text checked below can only be the answer to it.
  const std::size_t mark = pty.Mark();
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(5000), 1);
  EXPECT_NE(pty.OutputSince(mark).find("quorvantelis: left before the window had room for 80 x 25\r\n"),
            std::string::npos)
      << pty.OutputSince(mark);
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
}

TEST(Program, RefusesToRunWithoutATerminal) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; 127 then fails the check for status 1.
    _exit(127);
  }
  // The parent's copy of the write end must go first, or the read loop would never see the end of
  // the pipe.
  close(err[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Searching backwards from position 0 can match only there, so this tests how the message
  // starts.
  EXPECT_EQ(message.rfind("quorvantelis: no terminal to run in", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line";
}

}  // namespace
