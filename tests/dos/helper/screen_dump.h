// What the tests read of the PC at a moment, written to a file: the text
// screen, the cursor, the timer, the blink mode, the rows, the waiting key.
#pragma once

// Creates (or empties) the file name with the dump (see screen_dump.cpp).
void WriteDump(const char* file);
