// The real program in a pty when the terminal or the process is handled
// roughly: resized, stopped, killed, hung up, fed garbage. The user must get
// back a working terminal every time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <random>

#include "tests/support/pty_session.h"

namespace {

using sim::PtySession;
using sim::VtScreen;

// The tests bring the program to its title on a pseudo-terminal, disturb it with a resize, a
// signal, a hang-up or random bytes, and then look at the screen, the exit status or the
// terminal's modes. A repaint is judged from Mark() onwards: Since() feeds only the later output
// to an empty VtScreen, so cells left from the earlier drawing cannot hide a gap. The mark must
// therefore be taken before the Resize() or Signal() that causes the repaint.
const std::string kProgram = QUORVANTELIS_BINARY;

// Resource limits survive exec, so signals that dump core by default, such as SIGQUIT and SIGSEGV,
// leave no core file behind.
void NoCoreFiles() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// A failed ASSERT here returns from this helper only, and the calling test goes on. A caller that
// passes its own inChild replaces NoCoreFiles and has to call it itself, as the hang-up test does.
void AtTheTitle(PtySession& pty, const std::function<void()>& inChild = NoCoreFiles) {
  pty.Start(kProgram, inChild);
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
  pty.Settle(50);
}

// What a fresh emulator of the given size shows of the output since mark.
std::unique_ptr<VtScreen> Since(const PtySession& pty, std::size_t mark, int rows, int columns) {
  auto screen = std::make_unique<VtScreen>(rows, columns);
  screen->Feed(pty.OutputSince(mark));
  return screen;
}

// Takes the width from the caller, so the first 80 columns of a 100-column screen can be compared
// with a row saved at 80.
std::string Cells(const VtScreen& screen, int row, int columns) {
  std::string text;
  for (int c = 1; c <= columns; ++c) text += screen.At(c, row).glyph;
  return text;
}

// Waits until what came since mark, on a fresh screen of rows x columns,
// shows text on row: the program has repainted (in one write, whose rest
// the settling reads).
bool Repainted(PtySession& pty, std::size_t mark, int rows, int columns, int row, const std::string& text) {
  // The live screen passed in is ignored: it may still hold the text drawn before mark, which
  // would end the wait at once.
  const bool shown = pty.WaitFor(
      [&](const VtScreen&) { return Since(pty, mark, rows, columns)->RowText(row).find(text) != std::string::npos; },
      5000);
  pty.Settle(50);
  return shown;
}

bool OurModes(const termios& modes) { return (modes.c_lflag & (ECHO | ICANON)) == 0; }

TEST(Terminal, AResizeRepaintsTheWholeScreen) {
  PtySession pty;
  AtTheTitle(pty);
  std::vector<std::string> title;
  for (int r = 1; r <= 25; ++r) title.push_back(pty.Screen().RowText(r));
  const std::size_t mark = pty.Mark();
  pty.Resize(30, 100);
  ASSERT_TRUE(Repainted(pty, mark, 30, 100, 21, "press any key to start...")) << pty.OutputSince(mark);
  // What the repaint alone draws, and what the window shows after it.
  const auto after = Since(pty, mark, 30, 100);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Cells(*after, r, 80), title[r - 1]) << "row " << r;
    EXPECT_EQ(Cells(pty.Screen(), r, 80), title[r - 1]) << "row " << r;
  }
  // An empty screen has its cursor here only if the repaint itself moves it back to the prompt's
  // row.
  EXPECT_EQ(after->CursorColumn(), 53);
  EXPECT_EQ(after->CursorRow(), 21);
}

TEST(Terminal, TooSmallShowsWhatFitsThenAllAgain) {
  PtySession pty;
  AtTheTitle(pty);
  std::vector<std::string> full;
  for (int r = 1; r <= 25; ++r) full.push_back(pty.Screen().RowText(r));
  std::size_t mark = pty.Mark();
  pty.Resize(20, 60);
  // The prompt's row 21 does not exist in a window of 20 rows, so the wait looks for a word on row
  // 5 instead.
  ASSERT_TRUE(Repainted(pty, mark, 20, 60, 5, "PRESENTS")) << pty.OutputSince(mark);
  auto small = Since(pty, mark, 20, 60);
  for (int r = 1; r <= 20; ++r) {
    VtScreen reference;
    reference.Feed(pty.Output().substr(0, mark));
    EXPECT_EQ(small->RowText(r), Cells(reference, r, 60)) << "row " << r;
  }
  mark = pty.Mark();
  pty.Resize(25, 80);
  ASSERT_TRUE(Repainted(pty, mark, 25, 80, 21, "press any key to start...")) << pty.OutputSince(mark);
  auto whole = Since(pty, mark, 25, 80);
  // Rows 21 to 25 and columns 61 to 80 had no place in the small window, so they must have been
  // drawn anew.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(whole->RowText(r), full[r - 1]) << "row " << r;
  pty.Send("x");
  EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000)) << "and the program goes on";
}

TEST(Terminal, StoppedItGivesTheTerminalBackAndTakesItAgainOnContinue) {
  for (int sig : {SIGTSTP, SIGTTOU, SIGTTIN}) {
    SCOPED_TRACE(strsignal(sig));
    PtySession pty;
    // The default stop of these three signals does not happen in an orphaned process group, so the
    // program has to run as a job with a parent in its session.
    pty.StartAsJob(kProgram);
    ASSERT_TRUE(pty.WaitForText("press any key to start...", 5000)) << pty.Output();
    pty.Settle(50);
    EXPECT_TRUE(OurModes(pty.Modes()));
    pty.Signal(sig);
    // The modes are compared only once the stop is seen; read earlier, they could still be the
    // program's own.
    ASSERT_TRUE(pty.WaitStopped(3000));
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore())) << "the shell gets its terminal as it was";
    const std::size_t mark = pty.Mark();
    pty.Signal(SIGCONT);
    ASSERT_TRUE(Repainted(pty, mark, 25, 80, 21, "press any key to start...")) << pty.OutputSince(mark);
    EXPECT_TRUE(OurModes(pty.Modes()));
    const auto after = Since(pty, mark, 25, 80);
    EXPECT_EQ(after->RowText(21), pty.Screen().RowText(21)) << "repainted in full";
    EXPECT_NE(after->RowText(5).find("KESTRAVON SOFTWARE PROUDLY PRESENTS"), std::string::npos);
    pty.Send("x");
    EXPECT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
  }
}

TEST(Terminal, SignalsThatEndItGiveTheTerminalBackFirst) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(strsignal(sig));
    PtySession pty;
    AtTheTitle(pty);
    pty.Signal(sig);
    EXPECT_EQ(pty.WaitExit(5000), 128 + sig) << "the shell sees the signal";
    EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
    // The colour reset must be the very last thing written. The subtraction needs at least four
    // bytes of output, which a title that was reached provides.
    EXPECT_EQ(pty.Output().substr(pty.Output().size() - 4), "\x1b[0m");
  }
}

TEST(Terminal, AHangUpEndsItWhereverItWaits) {
  struct Case {
    const char* name;
    bool inRun;
    bool ignoreHangUp;
  };
  for (const Case& c : {Case{"at the title", false, false}, Case{"at the title, SIGHUP ignored", false, true},
                        Case{"during a block", true, false}, Case{"during a block, SIGHUP ignored", true, true}}) {
    SCOPED_TRACE(c.name);
    PtySession pty;
    AtTheTitle(pty, [&c] {
      NoCoreFiles();
      if (c.ignoreHangUp) signal(SIGHUP, SIG_IGN);
    });
    if (c.inRun) {
      pty.Send("x");
      ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
    }
    pty.CloseMaster();
    // Longer than a block's pause of 2500 ms, so a program that notices the hang-up only after the
    // pause still ends in time.
    const int status = pty.WaitExit(6000);
    EXPECT_NE(status, -1) << "still running";
    // With SIGHUP ignored no signal can end the program: it has to find the lost terminal by
    // itself, and leaves with status 2. Otherwise it ends by the signal, 128 + 1 = 129.
    EXPECT_EQ(status, c.ignoreHangUp ? 2 : 128 + SIGHUP);
  }
}

TEST(Terminal, GarbageAtTheTitleIsJustKeys) {
  PtySession pty;
  AtTheTitle(pty);
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(3);
  std::string garbage;
  while (garbage.size() < 2000) {
    const char byte = static_cast<char>(random() % 256);
    // 0x1c is the interrupt key, which would end the run with 255 instead of 0.
    if (byte != '\x1c') garbage += byte;
  }
  pty.Send(garbage);
  // The title takes one key; the rest waits, so the run ends after its first block.
  EXPECT_EQ(pty.WaitExit(8000), 0);
  EXPECT_EQ(pty.Screen().RowText(1).substr(0, 7), "GOODBYE");
  EXPECT_TRUE(sim::SameModes(pty.Modes(), pty.ModesBefore()));
}

}  // namespace
