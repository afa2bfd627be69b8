// The real binary started in a window smaller than 80 x 25: it waits with a
// message that fits the window it has, and plays once the window has room.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/golden_picture.h"
#include "tests/support/pty_session.h"

namespace {

using sim::PtySession;

const std::string kProgram = QUORVANTELIS_BINARY;

// The cells where the screen is not the golden title (glyph, colour, blink,
// black background), the first few of them.
std::string TitleDifferences(const sim::VtScreen& screen) {
  const golden::Picture& title = golden::Load("title");
  std::string found;
  int count = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const sim::Look seen = screen.At(c, r);
      bool same = seen.bg == 0 && seen.glyph == title.glyph[r - 1][c - 1];
      if (!title.Empty(c, r)) same = same && seen.fg == title.Foreground(c, r) && seen.blink == title.Blinks(c, r);
      if (!same && ++count <= 5)
        found += " (" + std::to_string(c) + ", " + std::to_string(r) + ") '" + seen.glyph + "'";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " differences:" + found;
}

// The row reads text and nothing more.
bool Shows(const sim::VtScreen& s, int row, const std::string& text) {
  std::string seen = s.RowText(row);
  seen.erase(seen.find_last_not_of(' ') + 1);
  return seen == text;
}

// The message names a multiplexer's own way to make room only inside it: the
// tests run in a plain terminal whatever their own is.
void InAPlainTerminal() {
  unsetenv("TMUX");
  unsetenv("STY");
}

// The message shown whole in a window of 80 x rows.
bool MessageShown(const sim::VtScreen& s, int rows) {
  return Shows(s, 2, "This one is 80 x " + std::to_string(rows) + ".") &&
         Shows(s, 5, "Esc, q, Ctrl-C or Ctrl-\\ leaves.");
}

TEST(SmallWindow, WaitsWithAMessageThatFitsThenShowsTheExactTitle) {
  PtySession pty(24, 80);
  pty.Start(kProgram, InAPlainTerminal);
  ASSERT_TRUE(pty.WaitFor([](const auto& s) { return MessageShown(s, 24); }, 5000)) << pty.Output();
  EXPECT_TRUE(Shows(pty.Screen(), 1, "quorvantelis needs a window of 80 x 25."));
  EXPECT_TRUE(Shows(pty.Screen(), 3, "Make it larger, or its font smaller."));
  EXPECT_TRUE(Shows(pty.Screen(), 4, "The game starts as soon as it fits."));
  EXPECT_TRUE(Shows(pty.Screen(), 6, "")) << "no hint of a terminal it is not in";
  pty.Send("x");  // not passed on: the title must wait for a key of its own
  // kitty's first window, then one too small for every line: each fits, the way out last.
  pty.Resize(22, 71);
  EXPECT_TRUE(pty.WaitFor([](const auto& s) { return Shows(s, 2, "This one is 71 x 22."); }, 5000)) << pty.Output();
  pty.Resize(3, 33);
  EXPECT_TRUE(pty.WaitFor(
      [](const auto& s) {
        return Shows(s, 1, "quorvantelis needs a window of 8") && Shows(s, 2, "This one is 33 x 3.") &&
               Shows(s, 3, "Esc, q, Ctrl-C or Ctrl-\\ leaves.");
      },
      5000))
      << pty.Screen().RowText(1) << "|" << pty.Screen().RowText(2) << "|" << pty.Screen().RowText(3);
  pty.Send("\x1b[A");  // the up arrow starts with Esc, and is no Esc
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
  pty.Settle(300);
  EXPECT_EQ(TitleDifferences(pty.Screen()), "");
  EXPECT_EQ(pty.Screen().CursorColumn(), 53);
  EXPECT_EQ(pty.Screen().CursorRow(), 21);
  pty.Send("y");
  EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
}

TEST(SmallWindow, NamesAMultiplexersOwnWayToMakeRoomOnlyInsideIt) {
  struct Case {
    const char* variable;  // set for the programs inside it
    const char* hint;
  };
  for (const Case& c : {Case{"TMUX", "(in tmux: tmux set status off)."},
                        Case{"STY", "(in GNU screen: a caption or hardstatus line takes a row)."}}) {
    SCOPED_TRACE(c.variable);
    PtySession pty(24, 80);
    pty.Start(kProgram, [&c] {
      InAPlainTerminal();
      setenv(c.variable, "/tmp/multiplexer,1,0", 1);
    });
    ASSERT_TRUE(pty.WaitFor([](const auto& s) { return Shows(s, 6, "Esc, q, Ctrl-C or Ctrl-\\ leaves."); }, 5000))
        << pty.Output();
    EXPECT_TRUE(Shows(pty.Screen(), 3, "Make it larger, or its font smaller"));
    EXPECT_TRUE(Shows(pty.Screen(), 4, c.hint));
    EXPECT_TRUE(Shows(pty.Screen(), 5, "The game starts as soon as it fits."));
    pty.Send("q");
    EXPECT_EQ(pty.WaitExit(5000), 1);
  }
}

TEST(SmallWindow, EscQAndCtrlCLeaveWithStatusOne) {
  for (const std::string key : {"\x1b", "q", "Q", "\x03"}) {
    PtySession pty(24, 80);
    pty.Start(kProgram, InAPlainTerminal);
    ASSERT_TRUE(pty.WaitFor([](const auto& s) { return MessageShown(s, 24); }, 5000)) << pty.Output();
    const std::size_t mark = pty.Mark();
    pty.Send(key);
    EXPECT_EQ(pty.WaitExit(5000), 1) << "key " << int{key[0]};
    const std::string after = pty.OutputSince(mark);
    const std::string line = "quorvantelis: left before the window had room for 80 x 25\r\n";
    EXPECT_NE(after.find(line), std::string::npos) << after;
    EXPECT_EQ(after.find("quorvantelis", after.find(line) + 1), std::string::npos) << "one line";
    EXPECT_EQ(after.find("^C"), std::string::npos);
    EXPECT_EQ(pty.Screen().RowText(1).find("needs a window"), std::string::npos) << "the message is gone";
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "key " << int{key[0]};
  }
}

// The interrupt key ends the program there as it does at any time.
TEST(SmallWindow, TheInterruptKeyEndsItWithCaretCAndStatus255) {
  struct Case {
    const char* name;
    bool signal;  // SIGINT sent, not the key typed
  };
  for (const Case& c : {Case{"Ctrl-\\", false}, Case{"SIGINT", true}}) {
    SCOPED_TRACE(c.name);
    PtySession pty(24, 80);
    pty.Start(kProgram, InAPlainTerminal);
    ASSERT_TRUE(pty.WaitFor([](const auto& s) { return MessageShown(s, 24); }, 5000)) << pty.Output();
    const std::size_t mark = pty.Mark();
    if (c.signal) {
      pty.Signal(SIGINT);
    } else {
      pty.Send("\x1c");
    }
    EXPECT_EQ(pty.WaitExit(5000), 255);
    const std::string after = pty.OutputSince(mark);
    EXPECT_EQ(after.find("quorvantelis"), std::string::npos) << "no line of refusal: " << after;
    EXPECT_TRUE(Shows(pty.Screen(), 1, "^C")) << "the message gone, ^C at the cursor: " << pty.Screen().RowText(1);
    for (int r = 2; r <= 24; ++r) EXPECT_TRUE(Shows(pty.Screen(), r, "")) << "row " << r;
    EXPECT_EQ(pty.Screen().CursorRow(), 2) << "the shell goes on below";
    EXPECT_EQ(pty.Screen().CursorColumn(), 1);
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
  }
}

// Keys typed while the message shows that it has not read yet when the
// window grows (typed while the program was stopped, here) are dropped with
// the message: the title waits for a key of its own.
TEST(SmallWindow, KeysTypedBeforeTheWindowGrowsAreDropped) {
  PtySession pty(24, 80);
  pty.Start(kProgram, InAPlainTerminal);
  ASSERT_TRUE(pty.WaitFor([](const auto& s) { return MessageShown(s, 24); }, 5000)) << pty.Output();
  pty.Signal(SIGSTOP);
  ASSERT_TRUE(pty.WaitStopped(5000));
  pty.Send("ab");
  // In the program's input, unread, before the window grows.
  ASSERT_TRUE(pty.WaitFor([&](const auto&) { return pty.InputWaiting() == 2; }, 5000)) << pty.InputWaiting();
  pty.Resize(25, 80);
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
  // A key taken by the title would show the stop prompt at once.
  EXPECT_FALSE(pty.WaitForText("PRESS ANY KEY TO STOP", 1000)) << "a key typed before the title started the run";
  pty.Send("y");
  EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(10'000), 0);
}

}  // namespace

TEST(SmallWindow, StoppedAndContinuedItDrawsTheMessageAnew) {
  // While the program was stopped the shell drew over its message.
  PtySession pty(24, 80);
  pty.StartAsJob(kProgram);
  ASSERT_TRUE(pty.WaitForText("This one is 80 x 24.", 5000)) << pty.Output();
  pty.Signal(SIGTSTP);
  ASSERT_TRUE(pty.WaitStopped(3000));
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "the shell gets its terminal as it was";
  const std::size_t mark = pty.Mark();
  pty.Signal(SIGCONT);
  EXPECT_TRUE(pty.WaitFor(
      [&](const auto&) { return pty.OutputSince(mark).find("This one is 80 x 24.") != std::string::npos; }, 3000));
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(5000), 1);
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
}
