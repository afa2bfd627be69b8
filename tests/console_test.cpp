// The console's contract on the simulated terminal: keys, pauses, the
// interrupt key and failed writes.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/platform.h"
#include "tests/support/sim_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using sim::Ms;
using sim::RunOn;
using sim::SimTerminal;

struct ConsoleTest : ::testing::Test {
  ConsoleTest() {
    terminal.onWrite = [this](std::string_view bytes) { screen.Feed(bytes); };
  }
  int RunConsole(const std::function<void()>& body) {
    return RunOn(terminal, [&] {
      ConsoleStart();
      body();
    });
  }
  SimTerminal terminal;
  sim::VtScreen screen;
};

TEST_F(ConsoleTest, TakesKeysAsThePcGivesThem) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"a", {'a'}},          {"\x03", {3}},  // Ctrl-C is an ordinary key
      {"\r", {13}},          {"\x7f", {8}},
      {"\x1b[A", {0, 0x48}},                             // a key without a character code, in two parts
      {"\x1bOP", {0, 0x3B}}, {"\x1b[15;5~", {0, 0x62}},  // Ctrl+F5
      {"\xc3\xa9", {130}},                               // é in code page 437
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    SimTerminal term;
    std::vector<int> got;
    RunOn(term, [&] {
      ConsoleStart();
      term.Type(c.bytes);
      while (ConsoleKeyWaiting()) got.push_back(ConsoleTakeKey());
    });
    EXPECT_EQ(got, c.keys);
  }
}

TEST_F(ConsoleTest, KeyWaitingNeverTakesAndTheSecondPartWaitsWithoutATerminalRead) {
  RunConsole([&] {
    EXPECT_FALSE(ConsoleKeyWaiting());
    terminal.Type("\x1b[6~x");
    EXPECT_TRUE(ConsoleKeyWaiting());
    EXPECT_TRUE(ConsoleKeyWaiting());
    EXPECT_EQ(terminal.KeysLeft(), 5u);
    EXPECT_EQ(ConsoleTakeKey(), 0);
    EXPECT_EQ(terminal.KeysLeft(), 1u) << "only the bytes of the key taken are read";
    EXPECT_TRUE(ConsoleKeyWaiting());
    const int reads = terminal.ReadCalls();
    EXPECT_EQ(ConsoleTakeKey(), 0x51);
    EXPECT_EQ(terminal.ReadCalls(), reads);
    EXPECT_EQ(ConsoleTakeKey(), 'x');
    EXPECT_FALSE(ConsoleKeyWaiting());
  });
}

TEST_F(ConsoleTest, ALoneEscIsToldFromASequenceByAShortWait) {
  RunConsole([&] {
    terminal.Type("\x1b");
    const auto before = terminal.Now();
    EXPECT_EQ(ConsoleTakeKey(), 27);
    const auto waited = terminal.Now() - before;
    EXPECT_GE(waited, Ms(25));
    EXPECT_LE(waited, Ms(50));
    // A sequence that comes in pieces a few milliseconds apart is still one key.
    terminal.Type("\x1b[");
    terminal.TypeAt(terminal.Now() + Ms(10), "1;2");
    terminal.TypeAt(terminal.Now() + Ms(20), "D");
    EXPECT_EQ(ConsoleTakeKey(), 0);
    EXPECT_EQ(ConsoleTakeKey(), 0x4B);
    EXPECT_FALSE(ConsoleKeyWaiting());
  });
}

TEST_F(ConsoleTest, TakeKeyWaitsForTheNextKey) {
  terminal.TypeAt(Ms(700), "q");
  RunConsole([&] { EXPECT_EQ(ConsoleTakeKey(), 'q'); });
  EXPECT_EQ(terminal.Now(), Ms(700));
}

TEST_F(ConsoleTest, PauseIsExactAndReadsNoKey) {
  terminal.TypeAt(Ms(100), "k");
  RunConsole([&] {
    ConsolePause(0);
    EXPECT_EQ(terminal.Now(), 0);
    ConsolePause(2500);
    EXPECT_EQ(terminal.Now(), Ms(2500));
    EXPECT_TRUE(ConsoleKeyWaiting()) << "the key typed during the pause is still there";
  });
  ASSERT_EQ(terminal.Pauses().size(), 1u);
  EXPECT_EQ(terminal.Pauses()[0].length, Ms(2500));
}

TEST_F(ConsoleTest, InterruptDuringAPauseActsAtTheNextEndWrite) {
  terminal.InterruptAt(Ms(300));
  terminal.TypeAt(Ms(200), "zz");
  const int status = RunConsole([&] {
    ConsoleSetColor(11);
    ConsoleClear();
    ConsoleMoveTo(4, 5);
    ConsolePutText("before");
    ConsoleEndWrite();
    ConsolePause(1000);
    EXPECT_TRUE(ConsoleKeyWaiting()) << "the interrupt leaves a key waiting";
    ConsoleMoveTo(4, 6);
    ConsolePutText("after");
    ConsoleEndWrite();
    ConsolePutText("never");
    ConsoleEndWrite();
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  EXPECT_EQ(terminal.Pauses().at(0).length, Ms(1000)) << "the pause is not cut short";
  EXPECT_EQ(screen.RowText(6).substr(0, 12), "   after^C  ");
  EXPECT_EQ(screen.At(10, 6).fg, 11) << "the echo is in the current colour";
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(terminal.KeysLeft(), 0u) << "waiting keys are discarded";
}

TEST_F(ConsoleTest, InterruptWakesAWaitingTakeKey) {
  terminal.InterruptAt(Ms(5000));
  const int status = RunConsole([&] {
    ConsoleClear();
    ConsoleMoveTo(53, 21);
    ConsoleTakeKey();
    ADD_FAILURE() << "TakeKey returned";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  EXPECT_EQ(terminal.Now(), Ms(5000));
  EXPECT_EQ(screen.At(53, 21).glyph, "^");
  EXPECT_EQ(screen.At(54, 21).glyph, "C");
}

TEST_F(ConsoleTest, InterruptActsBeforeTheSecondPartIsGiven) {
  const int status = RunConsole([&] {
    terminal.Type("\x1b[B");
    EXPECT_EQ(ConsoleTakeKey(), 0);
    terminal.InterruptAt(terminal.Now());
    ConsoleTakeKey();
    ADD_FAILURE() << "TakeKey returned";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
}

TEST_F(ConsoleTest, InterruptOnTheLastRowScrolls) {
  terminal.InterruptAt(0);
  const int status = RunConsole([&] {
    ConsoleClear();
    ConsoleMoveTo(1, 1);
    ConsolePutText("top");
    ConsoleMoveTo(60, 25);
    ConsolePutText("end");
    ConsoleEndWrite();
  });
  EXPECT_EQ(status, console::kExitInterrupted);
  EXPECT_EQ(screen.RowText(24).substr(59, 5), "end^C");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "   ") << "the line end scrolled the screen";
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST_F(ConsoleTest, AFailedWriteEndsTheProgramAtOnce) {
  terminal.FailWritesFrom(2);
  const int status = RunConsole([&] {
    ConsoleClear();
    ConsolePutText("one");
    ConsoleEndWrite();
    ConsolePutText("two");
    ConsoleEndWrite();
    ADD_FAILURE() << "went on after a failed write";
  });
  EXPECT_EQ(status, console::kExitTerminalLost);
  EXPECT_EQ(terminal.Writes(), 2);
}

TEST_F(ConsoleTest, StartDrawsNothing) {
  terminal.Type("early");
  RunConsole([&] {
    EXPECT_EQ(terminal.Writes(), 0);
    EXPECT_TRUE(ConsoleKeyWaiting()) << "keys typed before the start stay waiting";
  });
}

}  // namespace
