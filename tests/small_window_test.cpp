// A window too small for the game: the message laid out for each size, and
// the wait with its ends, over a window that logs what it is asked to do,
// on the simulated terminal's keys and virtual clock.
#include "console/small_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/sim_terminal.h"

namespace {

using console::SmallWindowMessage;
using console::WindowSize;
using sim::Ms;
using sim::SimTerminal;

// Only the first count entries are copied, as strings of their own, so a case compares exactly the
// rows that would be shown.
std::vector<std::string> LinesOf(const SmallWindowMessage& message) {
  std::vector<std::string> lines;
  for (int row = 0; row < message.count; ++row) lines.emplace_back(message.lines[row]);
  return lines;
}

// Goes both to the messages built directly and to each LoggedWindow. It fits whole in 79 columns;
// at 12 columns it is cut to "Esc or q le".
constexpr std::string_view kWays = "Esc or q leaves.";

// Height decides which lines stay, width where they are cut. In three rows the first two lines and
// the ways out remain, and the hint goes with the advice it belongs to. The last column stays
// free, so 12 columns leave 11 characters: "quorvantelis needs..." becomes "quorvanteli".
TEST(SmallWindowMessage, EachSizeGetsTheLinesThatFitIt) {
  struct Case {
    const char* name;
    WindowSize size;
    std::string_view hint;
    std::vector<std::string> lines;
  };
  const std::string needs = "quorvantelis needs a window of 80 x 25.";
  const std::string starts = "The game starts as soon as it fits.";
  // A hint continues the advice on a line of its own and brings the full stop with it, so
  // "smaller" ends without one there. That makes six lines instead of five.
  const Case cases[] = {
      {"no hint: the sentence ends",
       {80, 24},
       "",
       {needs, "This one is 80 x 24.", "Make it larger, or its font smaller.", starts, "Esc or q leaves."}},
      {"a hint: its own line",
       {100, 24},
       "(in tmux: tmux set status off).",
       {needs, "This one is 100 x 24.", "Make it larger, or its font smaller", "(in tmux: tmux set status off).",
        starts, "Esc or q leaves."}},
      {"three rows: the ways out keep the last",
       {80, 3},
       "(hint).",
       {needs, "This one is 80 x 3.", "Esc or q leaves."}},
      {"one row: the ways out alone", {80, 1}, "", {"Esc or q leaves."}},
      {"narrow: nothing in the last column",
       {12, 30},
       "",
       {"quorvanteli", "This one is", "Make it lar", "The game st", "Esc or q le"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SmallWindowMessage message(c.size, c.hint, kWays);
    // The whole list is compared, so a line too many or in the wrong place fails as well as a
    // wrong text.
    EXPECT_EQ(LinesOf(message), c.lines);
  }
}

// A window as a back end gives it: sizes that change at virtual times, and a
// log of what the wait does to it.
class LoggedWindow final : public console::SmallWindow {
 public:
  // The first size counts from time 0, so Size has an answer before any resize. The terminal is
  // held by reference and must outlive the window; the tests declare it first for that.
  LoggedWindow(SimTerminal& terminal, WindowSize size)
      : SmallWindow(terminal, "", kWays), terminal_(terminal), sizes_{{0, size}} {}

  // The window takes a new size at a virtual time; the terminal wakes its wait.
  void ResizeAt(console::Nanos at, WindowSize size) {
    // Sizes must be added in order of time, because Size takes the last entry that is due, not the
    // latest by its time.
    sizes_.emplace_back(at, size);
    terminal_.ResizeAt(at, size.columns, size.rows);
  }
  void FailShows() { failShows_ = true; }

  WindowSize Size() override {
    WindowSize now = sizes_.front().second;
    // With entries at 0, 200 and 300 ms, a call at 250 ms passes the first two and gives the
    // second; an entry counts from its own moment on.
    for (const auto& [at, size] : sizes_) {
      if (at <= terminal_.Now()) now = size;
    }
    return now;
  }
  bool Show(const SmallWindowMessage& message) override {
    // The second line carries the size, which tells one showing from the next in the log. It needs
    // a message of at least two lines, which the 24-row windows here give. The call is logged even
    // when it is set to fail.
    log.push_back("show " + std::string(message.lines[1]));
    return !failShows_;
  }
  bool Blank() override {
    log.emplace_back("blank");
    return true;
  }
  bool Write(std::string_view text) override {
    log.push_back("write " + std::string(text));
    return true;
  }
  // The caller relies on this never returning. Exit leaves by the exception that Wait catches, so
  // the log still holds the reason when the test looks at it.
  [[noreturn]] void Refuse(const char* why) override {
    log.push_back(std::string("refuse ") + why);
    terminal_.Exit(console::kExitCannotStart);
  }

  std::vector<std::string> log;

 private:
  SimTerminal& terminal_;
  std::vector<std::pair<console::Nanos, WindowSize>> sizes_;
  bool failShows_ = false;
};

// The wait's exit status, -1 when it returned for the game.
int Wait(LoggedWindow& window) {
  // An exit of the simulated program arrives as an exception, so the -1 below is reached only when
  // WaitForRoom itself returned.
  try {
    console::WaitForRoom(window);
  } catch (const sim::Exited& exited) {
    return exited.status;
  }
  return -1;
}

// A size of 0 x 0 stands for one that is not known and must not hold the game up. The empty log
// shows that the window is not even blanked, and the key is left for the game to take.
TEST(SmallWindowWait, ReturnsAtOnceWhereTheWindowHasRoomOrItsSizeIsNotKnown) {
  for (const WindowSize size : {WindowSize{80, 25}, WindowSize{132, 50}, WindowSize{0, 0}}) {
    SimTerminal terminal;
    LoggedWindow window(terminal, size);
    terminal.Type("x");
    EXPECT_EQ(Wait(window), -1);
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(terminal.KeyWaiting()) << "a key typed before the start stays";
  }
}

// One message at the start, one at 200 ms for the narrower window, then the blanking at 300 ms.
// The keys at 100 ms must not add a showing of their own.
TEST(SmallWindowWait, ShowsTheMessageAnewForEachSizeAndBlanksTheWindowWhenItFits) {
  SimTerminal terminal;
  LoggedWindow window(terminal, {80, 24});
  terminal.TypeAt(Ms(100), "ab");
  window.ResizeAt(Ms(200), {70, 24});
  window.ResizeAt(Ms(300), {80, 25});
  // Typed at the very moment the window fits: it still belongs to the wait and must not reach the
  // game as its first key.
  terminal.TypeAt(Ms(300), "c");
  EXPECT_EQ(Wait(window), -1);
  const std::vector<std::string> log = {"show This one is 80 x 24.", "show This one is 70 x 24.", "blank"};
  EXPECT_EQ(window.log, log);
  EXPECT_FALSE(terminal.KeyWaiting()) << "the keys typed while it showed are dropped";
}

// The byte 3 typed as a plain key counts as a way out like Esc and q, with the refusal's status.
// The interrupt proper, tested below, ends with another status and no refusal.
TEST(SmallWindowWait, EachWayOutBlanksTheWindowThenRefusesWithOneLine) {
  for (const char* key : {"\x1b", "q", "Q", "\x03"}) {
    // As a number, since Esc and byte 3 would not be readable in the trace.
    SCOPED_TRACE(int{key[0]});
    SimTerminal terminal;
    LoggedWindow window(terminal, {80, 24});
    terminal.TypeAt(Ms(100), "x");  // any other key is dropped
    terminal.TypeAt(Ms(200), key);
    EXPECT_EQ(Wait(window), console::kExitCannotStart);
    const std::vector<std::string> log = {"show This one is 80 x 24.", "blank",
                                          "refuse left before the window had room for 80 x 25"};
    EXPECT_EQ(window.log, log);
  }
}

// The order matters: blanking after the echo would wipe the ^C away. No refusal is logged, since
// the interrupt has its own status and its echo is all that is written.
TEST(SmallWindowWait, TheInterruptKeyBlanksTheWindowThenEchoesCaretC) {
  SimTerminal terminal;
  LoggedWindow window(terminal, {80, 24});
  terminal.TypeAt(Ms(100), "ab");
  terminal.InterruptAt(Ms(200));
  EXPECT_EQ(Wait(window), console::kExitInterrupted);
  const std::vector<std::string> log = {"show This one is 80 x 24.", "blank", "write ^C\r\n"};
  EXPECT_EQ(window.log, log);
  EXPECT_FALSE(terminal.KeyWaiting()) << "the keys typed ahead are dropped";
}

// No key, resize or interrupt is queued, so only the failed showing can end this wait.
TEST(SmallWindowWait, AScreenThatTakesNoMessageEndsTheProgramAsLost) {
  SimTerminal terminal;
  LoggedWindow window(terminal, {80, 24});
  window.FailShows();
  EXPECT_EQ(Wait(window), console::kExitTerminalLost);
}

}  // namespace
