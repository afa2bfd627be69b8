// The console on the Windows console: the model's cells written as character
// cells, keys read as input events, a waitable timer for the pause, Ctrl-Break
// as the interrupt key. The console API and not its VT sequences: every
// Windows console draws cells, and wine (where this is tested) does too.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console/cp437.h"
#include "console/platform.h"
#include "console/windows/break_key.h"
#include "console/windows/keys.h"
#include "console/windows/small_window.h"

namespace console {
namespace {

[[noreturn]] void CannotStart(const char* why) {
  std::fprintf(stderr, "quorvantelis: %s (error %lu)\n", why, GetLastError());
  std::exit(kExitCannotStart);
}

// What the start took, to be given back at every exit.
struct Saved {
  DWORD inputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
};

// Keys as the program wants them: no line editing, no echo, no mouse and no
// quick edit, and processed input off, so that Ctrl-C is a key event for the
// game alone and not a signal to every program on the console. Resizes come
// as events.
constexpr DWORD kInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// A key event record as the key translation reads it.
ConsoleKeyEvent KeyEventOf(const KEY_EVENT_RECORD& key) {
  const DWORD state = key.dwControlKeyState;
  return ConsoleKeyEvent{
      .down = key.bKeyDown != 0,
      .virtualKey = key.wVirtualKeyCode,
      .scanCode = key.wVirtualScanCode,
      .character = static_cast<char16_t>(key.uChar.UnicodeChar),
      .shift = (state & SHIFT_PRESSED) != 0,
      .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
      .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
  };
}

// A cell as the console holds it: PC attributes are the console's own (blue,
// green, red, intensity from bit 0), blink emulated.
CHAR_INFO CharInfoOf(Cell cell, bool blinkHidden) {
  const Cell shown = EmulatedBlink(cell, blinkHidden);
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(GlyphCharacter(shown.code));
  info.Attributes = static_cast<WORD>(MakeAttribute(Foreground(shown.attr), Background(shown.attr), false));
  return info;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

class WindowsConsole final : public Platform {
 public:
  WindowsConsole(HANDLE input, HANDLE output, HANDLE wake, HANDLE timer, Saved saved)
      : input_(input), output_(output), wake_(wake), timer_(timer), saved_(saved) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
  }

  void Start() override {
    FindOrigin();
    // What the screen shows now, so that the start changes nothing and the
    // first write draws only what differs.
    SMALL_RECT region = Region(0, 0, kColumns - 1, kRows - 1);
    if (!ReadConsoleOutputW(output_, &front_[0][0], COORD{kColumns, kRows}, COORD{0, 0}, &region)) {
      ForgetFront();
    }
    cursorColumn_ = -1;
    repaint_ = false;
    repeatsLeft_ = 0;
  }

  // The console's attributes are the PC's, but for bit 7: the background's
  // intensity there, where the PC has blink; the console drops it.
  Attribute StartAttribute() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    WORD attribute = 0;
    DWORD read = 0;
    if (!GetConsoleScreenBufferInfo(output_, &info) ||
        !ReadConsoleOutputAttribute(output_, &attribute, 1, info.dwCursorPosition, &read) || read != 1) {
      return kStartAttribute;
    }
    return static_cast<Attribute>(attribute & 0x7F);
  }

  bool Present(const ScreenModel& model, const ScreenEvents& events) override {
    if (events.cleared) {
      cleared_ = true;
      clearAttribute_ = events.clearAttribute;
    }
    const bool repaint = events.repaint || repaint_;
    if (repaint) {
      repaint_ = false;
      FindOrigin();
      ForgetFront();
    }
    // A clear is the whole window's, as on a terminal; after one, so is a
    // repaint. The cells past the game's 80 x 25 stay blank from then on.
    if (events.cleared || (repaint && cleared_)) {
      if (!ClearWindow(CharInfoOf(Cell{' ', clearAttribute_}, events.blinkHidden))) return false;
    }
    CHAR_INFO want[kRows][kColumns];
    int top = kRows, bottom = -1, left = kColumns, right = -1;
    for (int r = 0; r < kRows; ++r) {
      const Cell* cells = model.Cells(r + 1);
      for (int c = 0; c < kColumns; ++c) {
        want[r][c] = CharInfoOf(cells[c], events.blinkHidden);
        if (SameCell(want[r][c], front_[r][c])) continue;
        top = r < top ? r : top;
        bottom = r;
        left = c < left ? c : left;
        right = c > right ? c : right;
      }
    }
    if (bottom >= 0) {
      SMALL_RECT region = Region(left, top, right, bottom);
      const COORD size{kColumns, kRows};
      if (!WriteConsoleOutputW(output_, &want[0][0], size, COORD{static_cast<SHORT>(left), static_cast<SHORT>(top)},
                               &region)) {
        return false;
      }
      for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) front_[r][c] = want[r][c];
      }
    }
    if (model.Column() != cursorColumn_ || model.Row() != cursorRow_) {
      const COORD at{static_cast<SHORT>(origin_.X + model.Column() - 1),
                     static_cast<SHORT>(origin_.Y + model.Row() - 1)};
      if (!SetConsoleCursorPosition(output_, at)) return false;
      cursorColumn_ = model.Column();
      cursorRow_ = model.Row();
    }
    return RingBells(events.bells);
  }

  bool EmulatesBlink() const override { return true; }  // the blink bit is a bright background here

  bool KeyWaiting() override {
    if (repeatsLeft_ > 0 || gone_ || CtrlCWaiting()) return true;
    for (;;) {
      INPUT_RECORD record{};
      DWORD count = 0;
      if (!PeekConsoleInputW(input_, &record, 1, &count)) {
        gone_ = true;
        return true;
      }
      if (count == 0) return false;
      if (record.EventType == KEY_EVENT) {
        const ConsoleKeyEvent key = KeyEventOf(record.Event.KeyEvent);
        // Ctrl-Break as a key is taken out here; the wait sees it noticed.
        if (IsInterruptKey(key)) NoteInterrupt();
        if (PcKeyOf(key)) return true;
      }
      // Key releases, modifiers alone, focus, menu and mouse events are no keys.
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) repaint_ = true;
      if (!ReadConsoleInputW(input_, &record, 1, &count)) {
        gone_ = true;
        return true;
      }
    }
  }

  PcKey ReadKey() override {
    if (repeatsLeft_ > 0) {
      --repeatsLeft_;
      return repeated_;
    }
    if (TakeCtrlC()) return PcKey{false, 3, 0};
    while (!gone_) {
      INPUT_RECORD record{};
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &count) || count == 0) break;
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const ConsoleKeyEvent event = KeyEventOf(key);
      // Not met after KeyWaiting, which takes Ctrl-Break's key out first.
      if (IsInterruptKey(event)) NoteInterrupt();
      if (const auto pc = PcKeyOf(event)) {
        // A key held down may come as one event with a count.
        if (key.wRepeatCount > 1) {
          repeated_ = *pc;
          repeatsLeft_ = key.wRepeatCount - 1;
        }
        return *pc;
      }
    }
    gone_ = true;
    return PcKey{true, 0, 0};
  }

  void DiscardKeys() override {
    repeatsLeft_ = 0;
    DropCtrlC();
    FlushConsoleInputBuffer(input_);
  }

  Nanos Now() override {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t ticks = counter.QuadPart;
    return ticks / frequency_ * 1'000'000'000 + ticks % frequency_ * 1'000'000'000 / frequency_;
  }

  Wake Sleep(Nanos deadline) override {
    KeyWaiting();  // a resize noticed before the pause is painted before it
    if (repaint_) return Wake::Repaint;
    while (ArmTimer(deadline)) WaitForSingleObject(timer_, INFINITE);
    return Wake::Deadline;
  }

  Wake WaitForKey(Nanos deadline) override {
    for (;;) {
      if (InterruptNoticed()) return Wake::Interrupt;
      const bool key = KeyWaiting();
      // Taken: the one woken repaints (the console's next Present; the
      // small window's message drawn anew).
      if (repaint_) {
        repaint_ = false;
        return Wake::Repaint;
      }
      if (key) return Wake::Input;
      HANDLE handles[] = {input_, wake_, timer_};
      DWORD count = 2;
      if (deadline != kForever) {
        if (!ArmTimer(deadline)) return Wake::Deadline;
        count = 3;
      }
      WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    }
  }

  // Ctrl-Break may come as a key event (wine's console window gives
  // Ctrl+Pause so) and not as the control event: that one is noticed here
  // wherever it waits in the input, behind other keys too, as the handler's
  // is when pressed. Nothing is taken: the keys before it stay waiting.
  bool InterruptNoticed() override {
    if (!InterruptPressed() && InterruptKeyWaiting()) NoteInterrupt();
    return InterruptPressed();
  }

  uint64_t TimeOfDay() override {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  }

  [[noreturn]] void Exit(int status) override {
    StopWatchingControlKeys();
    SetConsoleMode(input_, saved_.inputMode);
    SetConsoleCursorInfo(output_, &saved_.cursor);
    SetConsoleTextAttribute(output_, saved_.attributes);
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
  }

 private:
  // The screen is the window's top left 80 x 25 cells in the console's buffer.
  void FindOrigin() {
    const auto window = WindowOf(output_);
    origin_ = window ? window->origin : COORD{0, 0};
  }

  SMALL_RECT Region(int left, int top, int right, int bottom) const {
    return SMALL_RECT{static_cast<SHORT>(origin_.X + left), static_cast<SHORT>(origin_.Y + top),
                      static_cast<SHORT>(origin_.X + right), static_cast<SHORT>(origin_.Y + bottom)};
  }

  // Fills the whole window with blank, which the game's cells then hold.
  bool ClearWindow(const CHAR_INFO& blank) {
    if (!FillWindow(output_, blank)) return false;
    for (auto& cells : front_) {
      for (CHAR_INFO& cell : cells) cell = blank;
    }
    return true;
  }

  // Every cell is drawn at the next Present.
  void ForgetFront() {
    for (auto& row : front_) {
      for (CHAR_INFO& cell : row) cell.Attributes = 0xFFFF;
    }
    cursorColumn_ = -1;
  }

  bool RingBells(int bells) {
    const wchar_t kBells[] = L"\a\a\a\a\a\a\a\a\a\a\a\a\a\a\a\a";
    constexpr int kChunk = static_cast<int>(sizeof kBells / sizeof kBells[0]) - 1;
    while (bells > 0) {
      const DWORD n = static_cast<DWORD>(bells < kChunk ? bells : kChunk);
      DWORD written = 0;
      if (!WriteConsoleW(output_, kBells, n, &written, nullptr)) return false;
      bells -= static_cast<int>(n);
    }
    return true;
  }

  bool InterruptKeyWaiting() {
    DWORD count = 0;
    if (!PeekConsoleInputW(input_, pending_, kPendingLooked, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      if (pending_[i].EventType == KEY_EVENT && IsInterruptKey(KeyEventOf(pending_[i].Event.KeyEvent))) return true;
    }
    return false;
  }

  // Sets the timer to go off at deadline; false when that has come.
  bool ArmTimer(Nanos deadline) {
    const Nanos left = deadline - Now();
    if (left <= 0) return false;
    // Relative times run on the system's monotonic clock; in units of 100 ns.
    LARGE_INTEGER due{};
    due.QuadPart = -((left + 99) / 100);
    return SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0;
  }

  HANDLE input_;
  HANDLE output_;
  HANDLE wake_;
  HANDLE timer_;
  Saved saved_;
  int64_t frequency_ = 1;
  COORD origin_{0, 0};
  CHAR_INFO front_[kRows][kColumns]{};
  int cursorColumn_ = -1;
  int cursorRow_ = -1;
  bool repaint_ = false;
  bool cleared_ = false;  // the game has cleared the screen, last in clearAttribute_
  Attribute clearAttribute_ = kStartAttribute;
  bool gone_ = false;
  PcKey repeated_{};
  int repeatsLeft_ = 0;
  // The input events looked through for Ctrl-Break's key: more than a
  // pause's typing holds (a key is two events, its press and its release).
  static constexpr DWORD kPendingLooked = 256;
  INPUT_RECORD pending_[kPendingLooked]{};
};

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

HANDLE MakeTimer() {
  // A high resolution timer where the system has one (Windows 10 1803 on).
  constexpr DWORD kHighResolution = 0x00000002;
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  return timer != nullptr ? timer : CreateWaitableTimerW(nullptr, TRUE, nullptr);
}

}  // namespace

Platform& OpenPlatform() {
  // The console itself, not standard input and output: redirecting those changes nothing.
  const HANDLE input = OpenConsole(L"CONIN$");
  const HANDLE output = OpenConsole(L"CONOUT$");
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) CannotStart("no console to run in");

  Saved saved;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(input, &saved.inputMode) || !GetConsoleCursorInfo(output, &saved.cursor) ||
      !GetConsoleScreenBufferInfo(output, &info)) {
    CannotStart("cannot read the console's modes");
  }
  saved.attributes = info.wAttributes;

  const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const HANDLE timer = MakeTimer();
  if (wake == nullptr || timer == nullptr) CannotStart("cannot make an event or a timer");
  // Before the modes change: a Ctrl-C from now on is a key.
  if (!WatchControlKeys(wake)) CannotStart("cannot watch Ctrl-Break");
  // Keys typed before the start stay waiting: the mode changes, the input stays.
  if (!SetConsoleMode(input, kInputMode)) CannotStart("cannot set the console's modes");
  CONSOLE_CURSOR_INFO cursor = saved.cursor;
  cursor.bVisible = TRUE;
  SetConsoleCursorInfo(output, &cursor);

  static WindowsConsole console(input, output, wake, timer, saved);
  // A window smaller than 80 x 25 waits, with a message, until it is not.
  ConsoleSmallWindow window(console, output);
  WaitForRoom(window);
  return console;
}

}  // namespace console
