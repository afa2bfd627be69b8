/*
 * Runs one of four bench modes on whichever console is linked in, and sends its figures as text
 * lines to a descriptor apart from the terminal. DriverMain checks the command line before it
 * starts the console, then enters a mode function that never returns. Sync separates the phases:
 * it reads the counters and then blocks, so whoever reads the reports decides when the next phase
 * begins.
 */
#include "bench/driver.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/block_run.h"
#include "console/console.h"
#include "screens/run_screens.h"
#include "screens/title_screen.h"

namespace {

// The parent must have this open before the start, since the driver only writes to it.
constexpr int kReportFd = 3;

std::int64_t Clock(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Write calls made so far, as the kernel counts them.
long WriteCalls() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  char line[128];
  long calls = -1;
  while (std::fgets(line, sizeof line, io) != nullptr) {
    // The count starts at offset 6, and strtol skips the blank before it: "syscw: 42" gives 42.
    if (std::strncmp(line, "syscw:", 6) == 0) calls = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(io);
  return calls;
}

// The newline is joined on first so that a line costs one write call; the harness subtracts
// exactly one for the start report.
void Report(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t ignored = write(kReportFd, text.data(), text.size());
}

// The counters are read before the report is written, so the report's own
// write is never among them.
void Sync(const char* name) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long calls = WriteCalls();
  const std::int64_t cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
  Report(std::string("sync ") + name + " syscw=" + std::to_string(calls) + " cpu_ns=" + std::to_string(cpu) +
         " user_us=" + std::to_string(usage.ru_utime.tv_sec * 1'000'000L + usage.ru_utime.tv_usec) +
         " sys_us=" + std::to_string(usage.ru_stime.tv_sec * 1'000'000L + usage.ru_stime.tv_usec));
  // A console that holds its drawing back may send the rest while it waits here, so drawn bytes
  // can still follow the report.
  ConsoleTakeKey();
}

void BlockRow(std::uint8_t code) {
  ConsoleMoveTo(38, 12);
  for (int i = 0; i < 5; ++i) ConsolePutGlyph(code);
  ConsoleEndWrite();
}

[[noreturn]] void Run() {
  ShowTitleScreen();
  ShowStopPrompt();
  Sync("prompt");
  FlashBlocks(1, 0);
  Sync("block");
  ShowGoodbye();
  Sync("goodbye");
  DriverExit(0);
}

[[noreturn]] void Blocks(int count) {
  SeedBlocks(kBenchSeed);
  ShowStopPrompt();
  Sync("start");
  // A waiting key ends the blocks early, so the real count is reported and the harness divides by
  // it. That report follows the end sync, which keeps its write out of the counts.
  const int shown = FlashBlocks(count, 0);
  Sync("end");
  Report("blocks shown=" + std::to_string(shown));
  DriverExit(0);
}

[[noreturn]] void Pauses(std::uint16_t ms, int count) {
  ShowStopPrompt();
  ConsoleSetColor(12);
  for (int i = 0; i < count; ++i) {
    // As in the run: a pause right after a block's rows went out.
    BlockRow(219);
    // The row's write statement has ended before the clock starts. A console that refreshes only
    // in ConsolePause has that refresh counted in its overshoot.
    const std::int64_t start = Clock(CLOCK_MONOTONIC);
    ConsolePause(ms);
    const std::int64_t took = Clock(CLOCK_MONOTONIC) - start;
    // A pause of 100 ms that took 100,060,000 ns reports 60000.
    Report("overshoot_ns " + std::to_string(took - std::int64_t{ms} * 1'000'000));
    BlockRow(0);
  }
  DriverExit(0);
}

[[noreturn]] void Idle(std::uint16_t ms) {
  ShowStopPrompt();
  const std::int64_t cpu = Clock(CLOCK_PROCESS_CPUTIME_ID);
  const std::int64_t start = Clock(CLOCK_MONOTONIC);
  ConsolePause(ms);
  // Wall time is read before the closing CPU time, so the CPU span encloses the wall span at both
  // ends.
  const std::int64_t wall = Clock(CLOCK_MONOTONIC) - start;
  Report("idle cpu_ns=" + std::to_string(Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu) + " wall_ns=" + std::to_string(wall));
  DriverExit(0);
}

int Number(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace

int DriverMain(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // argc counts the program name and the mode too, so one argument after the mode makes 3.
  const bool one = argc == 3, two = argc == 4;
  if (mode != "run" && !(mode == "blocks" && one) && !(mode == "pauses" && two) && !(mode == "idle" && one)) {
    std::fprintf(stderr, "usage: %s run | blocks N | pauses MS COUNT | idle MS\n", argv[0]);
    return 2;
  }
  ConsoleStart();
  if (mode == "run") Run();
  if (mode == "blocks") Blocks(Number(argv[2]));
  if (mode == "pauses") Pauses(static_cast<std::uint16_t>(Number(argv[2])), Number(argv[3]));
  Idle(static_cast<std::uint16_t>(Number(argv[2])));
}
