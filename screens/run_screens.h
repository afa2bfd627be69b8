// The two screens around the run of blocks.
#pragma once

// Clears the screen and writes the stop prompt on the bottom row.
void ShowStopPrompt();

// Clears the screen and writes the goodbye line and two empty lines.
void ShowGoodbye();
