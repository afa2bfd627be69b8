// The console in a browser page: its bytes go to the page's xterm.js terminal,
// its keys come from the terminal's input, and every wait gives the browser
// its turn (Asyncify unwinds the game's stack and takes it up again), so the
// game's own blocking code runs unchanged.
//
// The page (shell.html) gives each run a host object as Module.host:
//   write(bytes)       the bytes, in order, to the terminal
//   byteWaiting()      a key's byte is queued
//   readByte()         the next queued byte
//   discard()          drops the queue
//   interrupted()      the interrupt key was pressed in this run
//   waitForByte(ms)    a promise: 1 when a byte is queued, 2 on the interrupt
//                      key, 0 after ms (never, when ms < 0)
//   exit(status)       the run is over: the page says how
#include <emscripten.h>

#include <cmath>
#include <cstdlib>

#include "console/vt/vt_terminal.h"

namespace {

// clang-format off
EM_JS(void, HostWrite, (const char* bytes, int count), {
  Module.host.write(HEAPU8.slice(bytes, bytes + count));
});
EM_JS(int, HostByteWaiting, (), { return Module.host.byteWaiting() ? 1 : 0; });
EM_JS(int, HostReadByte, (), { return Module.host.readByte(); });
EM_JS(void, HostDiscard, (), { Module.host.discard(); });
EM_JS(int, HostInterrupted, (), { return Module.host.interrupted() ? 1 : 0; });
EM_JS(double, HostTimeOfDay, (), { return Date.now(); });
EM_ASYNC_JS(int, HostWaitForByte, (double ms), { return await Module.host.waitForByte(ms); });
EM_JS(void, HostExit, (int status), { Module.host.exit(status); });
// clang-format on

}  // namespace

namespace console {
namespace {

TerminalTraits PageTraits() {
  TerminalTraits traits;
  traits.carriageReturn = true;  // xterm.js takes CR and LF as they are (convertEol off)
  traits.lineFeed = true;
  traits.emulateBlink = true;  // xterm.js draws no blink
  return traits;
}

// Whole milliseconds up to the deadline, rounded up.
double MsUntil(Nanos deadline, Nanos now) { return std::ceil(static_cast<double>(deadline - now) / 1e6); }

class PageTerminal final : public VtTerminal {
 public:
  PageTerminal() : VtTerminal(PageTraits()) {}

  // The page's own clock (performance.now), in nanoseconds.
  Nanos Now() override { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

  uint64_t TimeOfDay() override { return static_cast<uint64_t>(HostTimeOfDay()); }

  bool InterruptNoticed() override { return HostInterrupted() != 0; }

  [[noreturn]] void Exit(int status) override {
    HostExit(status);
    std::exit(status);
  }

 protected:
  bool WriteBytes(std::string_view bytes) override {
    // xterm.js parses what it is given in a task of its own, queued now with
    // no delay, so the browser runs it before the timer of any wait that
    // follows: the statement shows through the pause after it.
    HostWrite(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  }

  TerminalSize Size() override { return {kColumns, kRows}; }

  bool ByteWaiting() override { return HostByteWaiting() != 0; }
  int ReadByte() override { return HostReadByte(); }
  void DiscardBytes() override { HostDiscard(); }

  // A hidden tab's timers fire late (about once a second): the pause then
  // runs long. A timer may also fire a few ms early (the browser's timers keep
  // a clock of their own): the clock is read again, so a pause never ends short.
  Wake SleepUntil(Nanos deadline) override {
    for (Nanos now = Now(); now < deadline; now = Now()) {
      emscripten_sleep(static_cast<unsigned>(MsUntil(deadline, now)));
    }
    return Wake::Deadline;
  }

  Wake WaitForByte(Nanos deadline) override {
    for (;;) {
      if (HostInterrupted()) return Wake::Interrupt;
      if (HostByteWaiting()) return Wake::Input;
      double ms = -1;
      if (deadline != kForever) {
        const Nanos now = Now();
        if (now >= deadline) return Wake::Deadline;
        ms = MsUntil(deadline, now);
      }
      HostWaitForByte(ms);  // then look again at what woke it
    }
  }
};

}  // namespace

Platform& OpenPlatform() {
  static PageTerminal terminal;
  return terminal;
}

}  // namespace console
