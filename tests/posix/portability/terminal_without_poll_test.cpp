// The program on a system whose poll() takes no terminals (macOS): the poll()
// preloaded into it answers POLLNVAL for the terminal. Built where the console
// waits on the terminal with select(), which must not mind: the title takes
// its key, the run its stop key, and the goodbye comes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "tests/support/pty_session.h"

namespace {

TEST(TerminalWithoutPoll, TheProgramPlaysThrough) {
  sim::PtySession pty;
  pty.Start(QUORVANTELIS_BINARY, [] { setenv("LD_PRELOAD", QUORVANTELIS_POLL_WITHOUT_TERMINALS, 1); });
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
  pty.Send("x");
  ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000)) << "the title's key was not seen";
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0) << "the stop key was not seen";
  EXPECT_EQ(pty.Screen().RowText(1).substr(0, 7), "GOODBYE");
}

}  // namespace
