// The program's whole run, from the console's start to the exit.
#pragma once

// Title screen, stop prompt, then blocks until a key is waiting, then the
// goodbye screen and exit status 0. Does not return.
[[noreturn]] void RunDisplay();
