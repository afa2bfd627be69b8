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

// Feeds what the console writes to the simulated terminal into an emulated screen, so that tests
// can compare visible cells, colours and the cursor instead of escape sequences.
struct ConsoleTest : ::testing::Test {
  ConsoleTest() {
    terminal.onWrite = [this](std::string_view bytes) { screen.Feed(bytes); };
  }
  // Runs body as a program on the started console and returns its exit status. When the console
  // ends the program, body is left in the middle, so an ADD_FAILURE after such a call marks a line
  // that must not be reached.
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
    // One entry for each ConsoleTakeKey call: Up gives two, 0 and then 0x48.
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
    // A fresh terminal and a fresh start for each case, so no byte or second key part is carried
    // over from the case before.
    SimTerminal term;
    std::vector<int> got;
    RunOn(term, [&] {
      ConsoleStart();
      term.Type(c.bytes);
      while (ConsoleKeyWaiting()) got.push_back(ConsoleTakeKey());
    });
    // The loop above takes keys until none waits, so a surplus key fails the comparison just as a
    // missing one does.
    EXPECT_EQ(got, c.keys);
  }
}

TEST_F(ConsoleTest, KeyWaitingNeverTakesAndTheSecondPartWaitsWithoutATerminalRead) {
  RunConsole([&] {
    EXPECT_FALSE(ConsoleKeyWaiting());
    terminal.Type("\x1b[6~x");
    EXPECT_TRUE(ConsoleKeyWaiting());
    EXPECT_TRUE(ConsoleKeyWaiting());
    // Four bytes of Page Down and the x: asking twice whether a key waits has taken none of them.
    EXPECT_EQ(terminal.KeysLeft(), 5u);
    EXPECT_EQ(ConsoleTakeKey(), 0);
    EXPECT_EQ(terminal.KeysLeft(), 1u) << "only the bytes of the key taken are read";
    EXPECT_TRUE(ConsoleKeyWaiting());
    const int reads = terminal.ReadCalls();
    EXPECT_EQ(ConsoleTakeKey(), 0x51);
    // The second part comes from what the console holds, so the terminal's read count stands
    // still. The x is read only by the take after it.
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
    // Esc is also the first byte of longer sequences, so the console must wait for a possible next
    // byte before it can report 27. The time is the simulated clock's, so the bounds do not depend
    // on the machine's speed.
    const auto waited = terminal.Now() - before;
    EXPECT_GE(waited, Ms(25));
    EXPECT_LE(waited, Ms(50));
    // A sequence that comes in pieces a few milliseconds apart is still one key.
    terminal.Type("\x1b[");
    // The pieces come 10 ms apart, less than the 25 ms that a lone Esc is waited for at the least,
    // so they join into Shift+Left: 0, then 0x4B.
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
  // The simulated clock stands at the very moment of the key's arrival, so the wait added no delay
  // of its own.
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
  // Only the 2500 ms pause reached the terminal; the pause of 0 asked it for nothing.
  ASSERT_EQ(terminal.Pauses().size(), 1u);
  EXPECT_EQ(terminal.Pauses()[0].length, Ms(2500));
}

// The keys come at 200 ms, the interrupt at 300 ms and the pause ends at 1000 ms. The interrupt is
// held through the rest of the pause, the key test and the drawing of "after", and takes effect in
// the ConsoleEndWrite that follows.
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
  // "after" fills columns 4 to 8, so the echo stands in 9 and 10. The statement's own text is
  // shown in full before the program ends.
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
    // The cell where the title screen leaves the cursor while it waits for its key.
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
    // The first take has read the whole sequence and the console holds the second part. The
    // interrupt, due at once, must win over it, though no terminal read is needed to hand it out.
    terminal.InterruptAt(terminal.Now());
    ConsoleTakeKey();
    ADD_FAILURE() << "TakeKey returned";
  });
  EXPECT_EQ(status, console::kExitInterrupted);
}

TEST_F(ConsoleTest, InterruptOnTheLastRowScrolls) {
  // Due from the start, yet the clear, the moves and the texts do not act on it; the first
  // ConsoleEndWrite does.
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
  // "end" and the echo were written on row 25 in columns 60 to 64. The line end moved them up to
  // row 24 and pushed "top" off the screen, while the cursor stayed on the last row.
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
  // The count stops at 2: once a write has failed, the console neither tries again nor writes a
  // farewell.
  EXPECT_EQ(terminal.Writes(), 2);
}

TEST_F(ConsoleTest, StartsInTheColoursUnderTheCursorAndKeepsTheirBackground) {
  terminal.SetStartAttribute(console::MakeAttribute(14, 1, true));  // blinking yellow on blue
  RunConsole([&] {
    ConsolePutText("a");
    ConsoleSetColor(12);
    ConsolePutText("b");
    ConsoleEndWrite();
  });
  EXPECT_EQ(screen.At(1, 1), (sim::Look{"a", 14, 1, false})) << "the colours found, blink off";
  EXPECT_EQ(screen.At(2, 1), (sim::Look{"b", 12, 1, false})) << "a new colour keeps the background";

  // The start colours are taken when ConsoleStart runs, so another background needs another
  // terminal, with a screen of its own.
  SimTerminal cleared;
  sim::VtScreen shown;
  cleared.onWrite = [&](std::string_view bytes) { shown.Feed(bytes); };
  cleared.SetStartAttribute(console::MakeAttribute(7, 4, false));
  RunOn(cleared, [&] {
    ConsoleStart();
    ConsoleSetColor(10);
    ConsoleClear();
    ConsolePutText("c");
    ConsoleEndWrite();
  });
  EXPECT_EQ(shown.At(1, 1), (sim::Look{"c", 10, 4, false}));
  // No text was put in this corner, so its background comes from the clear alone.
  EXPECT_EQ(shown.At(80, 25).bg, 4) << "the clear in the background found at the start";
}

TEST_F(ConsoleTest, StartDrawsNothing) {
  terminal.Type("early");
  RunConsole([&] {
    // A start that cleared or drew would wipe what the screen already shows.
    EXPECT_EQ(terminal.Writes(), 0);
    EXPECT_TRUE(ConsoleKeyWaiting()) << "keys typed before the start stay waiting";
  });
}

// Where the screen cannot blink, the console hides the blinking glyphs in
// every other phase of 267 ms, through pauses and key waits alike, and the
// glyph never carries the terminal's own blink.
struct Seen {
  sim::Nanos at;
  std::string glyph;
  bool blink;
};

struct BlinkTest : ConsoleTest {
  // What the cell at (10, 5) showed after each write, and when.
  std::vector<Seen> Watch(bool emulate, const std::function<void()>& body) {
    std::vector<Seen> seen;
    terminal.EmulateBlink(emulate);
    // Replaces the fixture's handler, so it has to feed the screen itself, and must do so before
    // it looks at the cell. Each write adds one entry, whether or not the cell changed.
    terminal.onWrite = [&](std::string_view bytes) {
      screen.Feed(bytes);
      const sim::Look look = screen.At(10, 5);
      seen.push_back({terminal.Now(), look.glyph, look.blink});
    };
    RunConsole([&] {
      ConsoleSetColor(16 + 14);  // yellow, blinking
      ConsoleMoveTo(10, 5);
      ConsolePutGlyph(219);
      // Steady text in the cells right beside the blinking one, to show that hiding a glyph leaves
      // its neighbours alone.
      ConsoleSetColor(7);
      ConsolePutText("steady");
      ConsoleEndWrite();
      body();
    });
    return seen;
  }
};

TEST_F(BlinkTest, EmulatedBlinkTurnsOverDuringAPauseWithoutMovingItsEnd) {
  const std::vector<Seen> seen = Watch(true, [&] {
    ConsolePause(1000);
    EXPECT_EQ(terminal.Now(), Ms(1000)) << "the pause ends when it would without the blink";
  });
  // The first drawing and three turns, at 267, 534 and 801 ms. The next would fall at 1068 ms,
  // after the pause.
  ASSERT_EQ(seen.size(), 4u);
  const Seen want[] = {{0, "█", false}, {Ms(267), " ", false}, {Ms(534), "█", false}, {Ms(801), " ", false}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].at, want[i].at);
    EXPECT_EQ(seen[i].glyph, want[i].glyph);
    EXPECT_EQ(seen[i].blink, want[i].blink) << "never the terminal's own blink";
  }
  EXPECT_EQ(screen.At(11, 5).glyph, "s") << "what does not blink stays";
  EXPECT_EQ(screen.At(11, 5).fg, 7);
  EXPECT_EQ(screen.At(10, 5).bg, 0) << "hidden in the background colour";
}

TEST_F(BlinkTest, EmulatedBlinkTurnsOverWhileWaitingForAKey) {
  terminal.TypeAt(Ms(600), "k");
  int key = 0;
  const std::vector<Seen> seen = Watch(true, [&] { key = ConsoleTakeKey(); });
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(terminal.Now(), Ms(600));
  // The first drawing and the turns at 267 and 534 ms; the key at 600 ms comes before the third
  // turn at 801 ms.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].at, Ms(267));
  EXPECT_EQ(seen[1].glyph, " ");
  EXPECT_EQ(seen[2].at, Ms(534));
  EXPECT_EQ(seen[2].glyph, "█");
}

TEST_F(BlinkTest, ATerminalThatBlinksIsLeftToDoItAndNothingBlinksNoWrites) {
  const std::vector<Seen> seen = Watch(false, [&] { ConsolePause(1000); });
  ASSERT_EQ(seen.size(), 1u) << "no write during the pause";
  EXPECT_TRUE(seen[0].blink);
  EXPECT_EQ(seen[0].glyph, "█");

  // The other half: emulation is on, but no blinking glyph is on the screen. The pause then stays
  // in one piece instead of being cut at each turn.
  SimTerminal still;
  still.EmulateBlink(true);
  RunOn(still, [&] {
    ConsoleStart();
    ConsolePutText("no blink here");
    ConsoleEndWrite();
    ConsolePause(1000);
  });
  EXPECT_EQ(still.Writes(), 1) << "with nothing blinking, the pause writes nothing";
  EXPECT_EQ(still.Pauses().size(), 1u);
}

}  // namespace
