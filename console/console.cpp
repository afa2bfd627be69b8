// The console's operations: the screen model, what the model cannot say
// (clears, bells), the pending second part of a key, the interrupt key and
// the blink the screen may lack, over whichever platform the build links.
// Nothing here needs the heap, exceptions or the C++ library.
#include "console/console.h"

#include "console/platform.h"
#include "console/screen_model.h"

namespace console {
namespace {

// The PC's blink: about 267 ms shown, 267 ms hidden.
constexpr Nanos kBlinkPhase = 267'000'000;

struct State {
  Platform* chosen = nullptr;
  Platform* platform = nullptr;
  ScreenModel model;
  ScreenEvents events;                // since the last Present
  bool unshown = false;               // something was drawn or moved since the last Present
  uint8_t second = 0;                 // the pending second part of a key, 0 for none
  Attribute start = kStartAttribute;  // under the cursor at the start, blink off
};

State& S() {
  static State state;
  return state;
}

bool Show();

// Whatever writes on the screen after the program (the shell, DOS) does so
// from the cursor in the colours of the cells there: the blanks from the
// cursor on are given back in the start's colours. They show only their
// background, which never changed, so the screen looks as it was left.
[[noreturn]] void ExitWith(int status) {
  State& s = S();
  if (status != kExitTerminalLost) {
    s.model.HandBack(s.start);
    s.events.handBack = true;
    Show();  // the program ends whether or not this reaches the screen
  }
  s.platform->Exit(status);
  __builtin_trap();  // a platform's Exit never returns
}

bool BlinkHidden(Nanos now) { return (now / kBlinkPhase) % 2 == 1; }

// Brings the screen to the model; false if it did not take it.
bool Show() {
  State& s = S();
  s.events.blinkHidden = s.platform->EmulatesBlink() && BlinkHidden(s.platform->Now());
  const bool shown = s.platform->Present(s.model, s.events);
  s.events = ScreenEvents{};
  s.unshown = false;
  return shown;
}

void ShowOrExit() {
  if (!Show()) ExitWith(kExitTerminalLost);
}

void Repaint() {
  S().events.repaint = true;
  ShowOrExit();
}

// Where a wait must stop short of deadline to turn the emulated blink over.
Nanos BlinkTurn(Nanos deadline) {
  State& s = S();
  if (!s.platform->EmulatesBlink() || !s.model.AnyBlinking()) return deadline;
  const Nanos turn = (s.platform->Now() / kBlinkPhase + 1) * kBlinkPhase;
  return turn < deadline ? turn : deadline;
}

[[noreturn]] void ActOnInterrupt() {
  State& s = S();
  s.platform->DiscardKeys();
  s.second = 0;
  constexpr uint8_t kEcho[] = {'^', 'C', '\r', '\n'};
  for (uint8_t code : kEcho) s.model.Put(code);
  ExitWith(kExitInterrupted);  // which shows the echo
}

void CheckInterrupt() {
  if (S().platform->InterruptNoticed()) ActOnInterrupt();
}

PcKey NextKey() {
  Platform& p = *S().platform;
  while (!p.KeyWaiting()) {
    switch (p.WaitForKey(BlinkTurn(kForever))) {
      case Wake::Interrupt: ActOnInterrupt();
      case Wake::Repaint: Repaint(); break;
      case Wake::Deadline: ShowOrExit(); break;  // the blink turned over
      case Wake::Input: break;
    }
  }
  return p.ReadKey();
}

void Put(uint8_t code) {
  State& s = S();
  if (code == 7 && s.events.bells < kMostBells) ++s.events.bells;
  s.model.Put(code);
  s.unshown = true;
}

}  // namespace

void ConsoleUsePlatform(Platform* platform) { S().chosen = platform; }

}  // namespace console

using namespace console;

void ConsoleStart() {
  State& s = S();
  s.platform = s.chosen != nullptr ? s.chosen : &OpenPlatform();
  s.platform->Start();
  s.start = static_cast<Attribute>(s.platform->StartAttribute() & 0x7F);  // blink off
  s.model.Reset(s.start);
  s.events = ScreenEvents{};
  s.unshown = false;
  s.second = 0;
}

void ConsoleSetColor(uint8_t color) { S().model.SetColor(color); }

void ConsoleClear() {
  State& s = S();
  s.model.Clear();
  s.events.cleared = true;
  s.events.clearAttribute = s.model.CurrentAttribute();
  s.unshown = true;
}

void ConsoleMoveTo(uint8_t column, uint8_t row) {
  S().model.MoveTo(column, row);
  S().unshown = true;
}

void ConsolePutGlyph(uint8_t code) { Put(code); }

void ConsolePutText(std::string_view text) {
  for (char c : text) Put(static_cast<uint8_t>(c));
}

void ConsoleNewLine() {
  Put(13);
  Put(10);
}

void ConsoleEndWrite() {
  const bool written = Show();
  CheckInterrupt();
  if (!written) ExitWith(kExitTerminalLost);
}

void ConsolePause(uint16_t ms) {
  State& s = S();
  // Whatever is drawn shows through the pause, even outside a write statement.
  if (s.unshown) ShowOrExit();
  if (ms == 0) return;
  const Nanos deadline = s.platform->Now() + Nanos{ms} * 1'000'000;
  for (;;) {
    const Nanos until = BlinkTurn(deadline);
    if (s.platform->Sleep(until) == Wake::Repaint) {
      Repaint();
    } else if (until == deadline) {
      return;
    } else {
      ShowOrExit();  // the blink turned over
    }
  }
}

bool ConsoleKeyWaiting() {
  State& s = S();
  return s.second != 0 || s.platform->InterruptNoticed() || s.platform->KeyWaiting();
}

uint8_t ConsoleTakeKey() {
  State& s = S();
  if (s.unshown) ShowOrExit();
  CheckInterrupt();
  if (s.second != 0) {
    const uint8_t second = s.second;
    s.second = 0;
    return second;
  }
  const PcKey key = NextKey();
  if (key.gone) ExitWith(kExitTerminalLost);
  if (key.code == 0) s.second = key.second;
  CheckInterrupt();
  return key.code;
}

void ConsoleExit(int status) { ExitWith(status); }

uint64_t ConsoleTimeOfDay() { return S().platform->TimeOfDay(); }
