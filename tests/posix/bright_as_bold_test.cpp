// The terminals whose bright foregrounds are bold, told by their names.
#include <gtest/gtest.h>

#include "console/posix/bright_as_bold.h"

TEST(BrightAsBold, TheLinuxConsoleUnderEachOfItsNames) {
  for (const char* term : {"linux", "linux-16color", "linux-c", "linux2.6", "linux3.0"})
    EXPECT_TRUE(console::BrightIsBoldByName(term)) << term;
  // Inside GNU screen or tmux the program speaks to them, whatever they run on.
  for (const char* term : {"", "xterm", "xterm-256color", "screen.linux", "tmux-256color", "vt100", "rxvt-unicode"})
    EXPECT_FALSE(console::BrightIsBoldByName(term)) << term;
}
