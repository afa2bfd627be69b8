#include "bench/sim_counts.h"

#include "bench/block_run.h"
#include "console/console.h"
#include "screens/run_screens.h"
#include "screens/title_screen.h"
#include "tests/support/sim_terminal.h"

namespace bench {
namespace {

// The title on a terminal whose blink the console emulates, left waiting for
// its key this long (whole blink cycles, so that every turn is counted).
constexpr int kBlinkWaitMs = 267 * 2 * 20;

double EmulatedBlinkBytesPerSecond() {
  sim::SimTerminal terminal;
  terminal.KeepOutput(false);
  terminal.EmulateBlink(true);
  terminal.TypeAt(sim::Ms(kBlinkWaitMs), "x");
  std::size_t drawn = 0;
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    terminal.onWrite = [&](std::string_view) {
      if (terminal.Now() == 0) drawn = terminal.BytesWritten();  // the title itself, drawn at once
    };
    ShowTitleScreen();
  });
  return static_cast<double>(terminal.BytesWritten() - drawn) * 1000.0 / kBlinkWaitMs;
}

}  // namespace

SimFigures MeasureOnSim(int blocks, console::TerminalTraits traits) {
  sim::SimTerminal terminal;
  terminal.SetTraits(traits);
  terminal.KeepOutput(false);
  terminal.Type("x");  // the title screen's key
  SimFigures figures;
  std::size_t bytes = 0;
  int writes = 0;
  // What the terminal took since the last look.
  auto since = [&](double per) {
    Cost cost{static_cast<double>(terminal.BytesWritten() - bytes) / per,
              static_cast<double>(terminal.Writes() - writes) / per};
    bytes = terminal.BytesWritten();
    writes = terminal.Writes();
    return cost;
  };
  sim::RunOn(terminal, [&] {
    ConsoleStart();
    ShowTitleScreen();
    figures.title = since(1);
    ShowStopPrompt();
    figures.prompt = since(1);
    SeedBlocks(kBenchSeed);
    figures.blocks = FlashBlocks(blocks, 0);
    figures.block = since(figures.blocks);
    ShowGoodbye();
    figures.goodbye = since(1);
  });
  figures.emulatedBlinkBytesPerSecond = EmulatedBlinkBytesPerSecond();
  return figures;
}

}  // namespace bench
