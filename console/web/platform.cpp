// The console in a browser page, as the PC's own text screen: the model's
// cells go to the page, which draws them on a canvas (screen.js); keys come
// from the page's key events, turned into PC keys here (keys.h); every
// wait gives the browser its turn (Asyncify unwinds the game's stack and
// takes it up again), so the game's own blocking code runs unchanged.
//
// The page (host.js) gives each run a host object as Module.host:
//   characters(table)  each code's Unicode character, 256 of them: once, at the start
//   present(cells, from, column, row, bells)
//                      the screen: the cells that changed, code and
//                      attribute, row after row from cell number from (the
//                      first is 0); the cursor; the bells rung since the last
//   keyCount()         key events queued
//   peekKey()          the first, as {code, key, shift, ctrl, alt}
//   dropKey()          takes it away
//   discardKeys()      drops the queue
//   interrupted()      the interrupt key was pressed in this run
//   waitForKey(ms)     a promise, kept when a key event is queued, on the
//                      interrupt key, or after ms (never, when ms < 0)
//   exit(status)       the run is over: the page says how
// The page blinks the blinking glyphs and the cursor itself, as the PC's
// screen does, also once the program has ended.
#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "console/cp437.h"
#include "console/platform.h"
#include "console/web/keys.h"

namespace {

// clang-format off
EM_JS(void, HostCharacters, (const uint32_t* characters), {
  Module.host.characters(HEAPU32.subarray(characters >> 2, (characters >> 2) + 256));
});
EM_JS(void, HostPresent, (const uint8_t* cells, int from, int to, int column, int row, int bells), {
  Module.host.present(HEAPU8.subarray(cells + 2 * from, cells + 2 * to), from, column, row, bells);
});
EM_JS(int, HostKeyCount, (), { return Module.host.keyCount(); });
// The first key event's code and key as UTF-8; its modifiers as bits (shift 1, ctrl 2, alt 4).
EM_JS(int, HostPeekKey, (char* code, int codeSize, char* key, int keySize), {
  const event = Module.host.peekKey();
  stringToUTF8(event.code, code, codeSize);
  stringToUTF8(event.key, key, keySize);
  return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0);
});
EM_JS(void, HostDropKey, (), { Module.host.dropKey(); });
EM_JS(void, HostDiscardKeys, (), { Module.host.discardKeys(); });
EM_JS(int, HostInterrupted, (), { return Module.host.interrupted() ? 1 : 0; });
EM_JS(double, HostTimeOfDay, (), { return Date.now(); });
EM_ASYNC_JS(void, HostWaitForKey, (double ms), { await Module.host.waitForKey(ms); });
// The run is over: it waits for ever, rather than unwinding its stack by an
// exception that would end up as the page's uncaught error.
EM_ASYNC_JS(void, HostExit, (int status), {
  Module.host.exit(status);
  await new Promise(() => {});
});
// clang-format on

}  // namespace

namespace console {
namespace {

// Whole milliseconds up to the deadline, rounded up.
double MsUntil(Nanos deadline, Nanos now) { return std::ceil(static_cast<double>(deadline - now) / 1e6); }

class PageScreen final : public Platform {
 public:
  PageScreen() {
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<uint8_t>(code);
      characters_[code] = IsBlankGlyph(c) ? U' ' : GlyphCharacter(c);
    }
  }

  void Start() override {
    sent_ = false;
    HostCharacters(characters_);
  }

  // Only the span of cells from the first that changed to the last goes to
  // the page: most statements change a few cells of one row.
  bool Present(const ScreenModel& model, const ScreenEvents& events) override {
    int from = kCells, to = 0;
    for (int r = 1; r <= kRows; ++r) {
      const Cell* row = model.Cells(r);
      static_assert(sizeof(Cell) == 2, "a cell is its code and its attribute");
      if (sent_ && std::memcmp(row, cells_ + 2 * (r - 1) * kColumns, 2 * kColumns) == 0) continue;
      for (int c = 0; c < kColumns; ++c) {
        const int i = (r - 1) * kColumns + c;
        if (sent_ && cells_[2 * i] == row[c].code && cells_[2 * i + 1] == row[c].attr) continue;
        cells_[2 * i] = row[c].code;
        cells_[2 * i + 1] = row[c].attr;
        from = i < from ? i : from;
        to = i + 1;
      }
    }
    sent_ = true;
    if (from > to) from = to;
    HostPresent(cells_, from, to, model.Column(), model.Row(), events.bells);
    return true;
  }

  // Key events that are no PC key (a modifier alone, a dead key) are dropped
  // as they are found.
  bool KeyWaiting() override {
    while (HostKeyCount() > 0) {
      if (PeekKey()) return true;
      HostDropKey();
    }
    return false;
  }

  PcKey ReadKey() override {
    const auto key = KeyWaiting() ? PeekKey() : std::nullopt;
    HostDropKey();
    return key.value_or(PcKey{});
  }

  void DiscardKeys() override { HostDiscardKeys(); }

  // The page's own clock (performance.now), in nanoseconds.
  Nanos Now() override { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

  // A hidden tab's timers fire late (about once a second): the pause then
  // runs long. A timer may also fire a few ms early (the browser's timers keep
  // a clock of their own): the clock is read again, so a pause never ends short.
  Wake Sleep(Nanos deadline) override {
    for (Nanos now = Now(); now < deadline; now = Now()) {
      emscripten_sleep(static_cast<unsigned>(MsUntil(deadline, now)));
    }
    return Wake::Deadline;
  }

  Wake WaitForKey(Nanos deadline) override {
    for (;;) {
      if (HostInterrupted()) return Wake::Interrupt;
      if (KeyWaiting()) return Wake::Input;
      double ms = -1;
      if (deadline != kForever) {
        const Nanos now = Now();
        if (now >= deadline) return Wake::Deadline;
        ms = MsUntil(deadline, now);
      }
      HostWaitForKey(ms);  // then look at what woke it
    }
  }

  bool InterruptNoticed() override { return HostInterrupted() != 0; }

  uint64_t TimeOfDay() override { return static_cast<uint64_t>(HostTimeOfDay()); }

  [[noreturn]] void Exit(int status) override {
    HostExit(status);
    __builtin_unreachable();
  }

 private:
  std::optional<PcKey> PeekKey() {
    const int held = HostPeekKey(code_, sizeof code_, key_, sizeof key_);
    return PcKeyOf(PageKeyEvent{code_, key_, (held & 1) != 0, (held & 2) != 0, (held & 4) != 0});
  }

  static constexpr int kCells = kRows * kColumns;
  uint8_t cells_[kCells * 2] = {};  // what the page was sent
  bool sent_ = false;               // the page has been sent every cell
  uint32_t characters_[256] = {};
  // A key event's code and key, as long as the browser names any (a longer one is cut and matches nothing).
  char code_[32] = {};
  char key_[32] = {};
};

}  // namespace

Platform& OpenPlatform() {
  static PageScreen screen;
  return screen;
}

}  // namespace console
