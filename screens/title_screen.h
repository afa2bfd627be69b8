// The opening screen, which waits for one key.
#pragma once

// Draws the title screen and returns once it has taken one key (dropped).
void ShowTitleScreen();
