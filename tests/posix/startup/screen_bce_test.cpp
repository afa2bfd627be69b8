// The real binary inside GNU screen, in a pty read by libvterm. screen's
// erase leaves its own background (it has no bce): unless the blanks are
// painted, the title's empty cells show the terminal's default background
// beside black boxes behind the texts, and every erased block a black hole.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pty_session.h"

namespace {

const std::string kProgram = QUORVANTELIS_BINARY;
const std::string kScreen = QUORVANTELIS_SCREEN;

// The cells of rows 1..rows that do not show the PC's black background.
std::string NotBlack(const sim::VtScreen& s, int rows) {
  std::string found;
  int count = 0;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= s.Columns(); ++c) {
      if (s.At(c, r).bg == 0) continue;
      if (++count <= 5) found += " (" + std::to_string(c) + ", " + std::to_string(r) + ")";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " cells, as" + found;
}

// A home for one screen session; going, it ends the session (screen runs on
// as a daemon of its own when the test stops half way) and takes the files.
struct ScreenHome {
  ScreenHome() {
    std::string dir = std::filesystem::temp_directory_path() / "screen-test-XXXXXX";
    path = mkdtemp(dir.data()) != nullptr ? dir : "";
  }
  ~ScreenHome() {
    if (path.empty()) return;
    const std::string quit = "SCREENDIR='" + path + "/sockets' '" + kScreen + "' -S bce-test -X quit >/dev/null 2>&1";
    [[maybe_unused]] int ignored = std::system(quit.c_str());
    ignored = std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

TEST(GnuScreen, EveryCellShowsTheBlackBackground) {
  if (access(kScreen.c_str(), X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
  const ScreenHome dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string home = dir.path;
  const std::string rc = home + "/screenrc";
  std::ofstream(rc) << "startup_message off\nterm screen\nvbell off\n";
  mkdir((home + "/sockets").c_str(), 0700);

  sim::PtySession pty(25, 80);
  pty.Start(kScreen, [&] {
    setenv("TERM", "xterm", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("SCREENDIR", (home + "/sockets").c_str(), 1);
    unsetenv("STY");
    execl(kScreen.c_str(), kScreen.c_str(), "-S", "bce-test", "-c", rc.c_str(), kProgram.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  });
  ASSERT_TRUE(pty.WaitForText("press any key to start...", 10'000)) << pty.Output();
  pty.Settle(200);
  EXPECT_EQ(NotBlack(pty.Screen(), 25), "") << "on the title";
  pty.Send("x");
  ASSERT_TRUE(pty.WaitForText("PRESS ANY KEY TO STOP", 5000));
  // A block is drawn and erased every 2.5 s at first: look after the first's erase.
  pty.WaitFor([](const sim::VtScreen&) { return false; }, 3500);
  EXPECT_EQ(NotBlack(pty.Screen(), 25), "") << "in the run, after the first block's erase";
  pty.Send("q");
  EXPECT_EQ(pty.WaitExit(15'000), 0);
}

}  // namespace
