// Ctrl-Break and Ctrl-C on the Windows console. The system calls the handler
// on a thread of its own: Ctrl-Break sets a flag, Ctrl-C counts one ordinary
// key 3 more, and either wakes the console's wait.
#pragma once

#include <windows.h>

namespace console {

// Watches the interrupt key from now on; wake is set on each of the two keys.
// False if the system would not take the handler.
bool WatchControlKeys(HANDLE wake);
// Gives the keys back their former handling.
void StopWatchingControlKeys();

// Ctrl-Break was pressed since the watch began.
bool InterruptPressed();
// Ctrl-Break came as a key event: noted as the control event is, and the wait woken.
void NoteInterrupt();

// A Ctrl-C is waiting as a key; TakeCtrlC takes one, if one is there.
bool CtrlCWaiting();
bool TakeCtrlC();
void DropCtrlC();

// What the system calls; named here so that a test can reach the path a
// real Ctrl-Break takes, which wine cannot send.
BOOL WINAPI OnControlKey(DWORD type);

}  // namespace console
