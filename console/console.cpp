// The console's operations over the screen model, the renderer, the key
// reader and whichever platform it runs on.
#include "console/console.h"

#include <array>
#include <cstdlib>
#include <span>
#include <string>

#include "console/key_reader.h"
#include "console/platform.h"
#include "console/screen_model.h"
#include "console/terminal.h"

namespace console {
namespace {

// After a lone Esc (or part of a key) this long without another byte, the
// bytes there are make the key: long enough for a sequence split over a slow
// line, short enough not to be felt.
constexpr Nanos kKeyGap = 40'000'000;

struct State {
  Platform* chosen = nullptr;
  Platform* platform = nullptr;
  ScreenModel model;
  Renderer renderer;
  std::string out;
  // Bytes read for the key being taken but not yet made into keys.
  std::array<std::uint8_t, kLongestKeySequence> keyBytes{};
  int keyCount = 0;
  std::uint8_t second = 0;  // the pending second part of a key, 0 for none
};

State& S() {
  static State state;
  return state;
}

[[noreturn]] void ExitWith(int status) {
  S().platform->Exit(status);
  std::abort();  // a platform's Exit never returns
}

// Sends what changed, or the whole screen when the terminal needs it; false
// if the terminal did not take it.
bool Show() {
  State& s = S();
  if (s.platform->TakeRepaint()) {
    const TerminalSize size = s.platform->Size();
    s.renderer.SetSize(size.columns, size.rows);
    s.renderer.Invalidate(s.model);
  }
  s.out.clear();
  s.renderer.Render(s.model, s.out);
  return s.out.empty() || s.platform->Write(s.out);
}

void ShowOrExit() {
  if (!Show()) ExitWith(kExitTerminalLost);
}

[[noreturn]] void ActOnInterrupt() {
  State& s = S();
  s.platform->DiscardInput();
  s.keyCount = 0;
  s.second = 0;
  for (std::uint8_t code : {'^', 'C', '\r', '\n'}) s.model.Put(code);
  Show();
  ExitWith(kExitInterrupted);
}

void CheckInterrupt() {
  if (S().platform->InterruptNoticed()) ActOnInterrupt();
}

// Woken for a repaint: Show takes it.
void Repaint() { ShowOrExit(); }

// Waits until a byte can be read; false if the deadline came first.
bool WaitForByte(Nanos deadline) {
  Platform& p = *S().platform;
  while (!p.InputWaiting()) {
    switch (p.Wait(deadline, true)) {
      case Wake::Deadline: return false;
      case Wake::Interrupt: ActOnInterrupt();
      case Wake::Repaint: Repaint(); break;
      case Wake::Input: break;
    }
  }
  return true;
}

void ReadOneByte() {
  State& s = S();
  const int byte = s.platform->ReadByte();
  if (byte < 0) ExitWith(kExitTerminalLost);
  s.keyBytes[s.keyCount++] = static_cast<std::uint8_t>(byte);
}

DecodedKey NextKey() {
  State& s = S();
  for (;;) {
    const std::span<const std::uint8_t> bytes(s.keyBytes.data(), static_cast<size_t>(s.keyCount));
    const bool full = s.keyCount == kLongestKeySequence;
    DecodedKey key = DecodeKey(bytes, full);
    if (key.status == DecodedKey::Status::Key) return key;
    if (s.keyCount == 0) {
      WaitForByte(kForever);
    } else if (!WaitForByte(s.platform->Now() + kKeyGap)) {
      return DecodeKey(bytes, true);
    }
    ReadOneByte();
  }
}

}  // namespace

void ConsoleUsePlatform(Platform* platform) { S().chosen = platform; }

void ExitProcess(int status) { ExitWith(status); }

}  // namespace console

using namespace console;

void ConsoleStart() {
  State& s = S();
  s.platform = s.chosen != nullptr ? s.chosen : OpenTerminal();
  s.model.Reset(kStartAttribute);
  s.renderer = Renderer(s.platform->Traits());
  const TerminalSize size = s.platform->Size();
  s.renderer.SetSize(size.columns, size.rows);
  s.renderer.Reset(s.model);
  s.out.reserve(32 * 1024);
  s.keyCount = 0;
  s.second = 0;
}

void ConsoleSetColor(std::uint8_t color) { S().model.SetColor(color); }

void ConsoleClear() { S().model.Clear(); }

void ConsoleMoveTo(std::uint8_t column, std::uint8_t row) { S().model.MoveTo(column, row); }

void ConsolePutGlyph(std::uint8_t code) { S().model.Put(code); }

void ConsolePutText(std::string_view text) {
  for (char c : text) S().model.Put(static_cast<std::uint8_t>(c));
}

void ConsoleNewLine() {
  S().model.Put(13);
  S().model.Put(10);
}

void ConsoleEndWrite() {
  const bool written = Show();
  CheckInterrupt();
  if (!written) ExitWith(kExitTerminalLost);
}

void ConsolePause(std::uint16_t ms) {
  State& s = S();
  // Whatever is drawn shows through the pause, even outside a write statement.
  if (s.renderer.Behind(s.model)) ShowOrExit();
  if (ms == 0) return;
  const Nanos deadline = s.platform->Now() + Nanos{ms} * 1'000'000;
  while (s.platform->Wait(deadline, false) != Wake::Deadline) Repaint();
}

bool ConsoleKeyWaiting() {
  State& s = S();
  return s.second != 0 || s.keyCount > 0 || s.platform->InterruptNoticed() || s.platform->InputWaiting();
}

std::uint8_t ConsoleTakeKey() {
  State& s = S();
  if (s.renderer.Behind(s.model)) ShowOrExit();
  CheckInterrupt();
  if (s.second != 0) {
    const std::uint8_t second = s.second;
    s.second = 0;
    return second;
  }
  const DecodedKey key = NextKey();
  s.keyCount -= key.consumed;
  for (int i = 0; i < s.keyCount; ++i) s.keyBytes[i] = s.keyBytes[i + key.consumed];
  if (key.code == 0) s.second = key.second;
  CheckInterrupt();
  return key.code;
}
