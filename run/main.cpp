/*
 * Runs the display once; if it returns, the exit status is 0.
 */
#include "run/run_display.h"

int main() { RunDisplay(); }
