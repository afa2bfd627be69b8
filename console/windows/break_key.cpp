#include "console/windows/break_key.h"

#include <atomic>

namespace console {
namespace {

struct ControlState {
  std::atomic<bool> interrupt{false};
  // Ctrl-C keys that came as the control event and are not taken yet. With
  // processed input off a console gives Ctrl-C as a key event; wine run from
  // a terminal still gives the terminal's Ctrl-C (its SIGINT) as the event.
  std::atomic<int> ctrlC{0};
  HANDLE wake = nullptr;
};

ControlState& Control() {
  static ControlState state;
  return state;
}

}  // namespace

void NoteInterrupt() {
  ControlState& state = Control();
  state.interrupt.store(true);
  SetEvent(state.wake);
}

BOOL WINAPI OnControlKey(DWORD type) {
  ControlState& state = Control();
  switch (type) {
    case CTRL_BREAK_EVENT: NoteInterrupt(); return TRUE;
    case CTRL_C_EVENT:
      state.ctrlC.fetch_add(1);
      SetEvent(state.wake);
      return TRUE;
    default: return FALSE;  // the console closes, or the user logs off: the system's own ending
  }
}

bool WatchControlKeys(HANDLE wake) {
  ControlState& state = Control();
  state.wake = wake;
  state.interrupt.store(false);
  state.ctrlC.store(0);
  return SetConsoleCtrlHandler(OnControlKey, TRUE) != 0;
}

void StopWatchingControlKeys() { SetConsoleCtrlHandler(OnControlKey, FALSE); }

bool InterruptPressed() { return Control().interrupt.load(); }

bool CtrlCWaiting() { return Control().ctrlC.load() > 0; }

bool TakeCtrlC() {
  std::atomic<int>& waiting = Control().ctrlC;
  int count = waiting.load();
  while (count > 0 && !waiting.compare_exchange_weak(count, count - 1)) {
  }
  return count > 0;
}

void DropCtrlC() { Control().ctrlC.store(0); }

}  // namespace console
