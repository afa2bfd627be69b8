// The ncurses peer: bench_peer statement|draw [--default-background] MODE ...
// (the modes as in driver.h).
#include <cstdio>
#include <string>

#include "bench/driver.h"
#include "bench/peer/ncurses_console.h"

// Sets the refresh policy and background while the console is not yet started, then hands the
// remaining arguments to the shared driver.
int main(int argc, char** argv) {
  const std::string refresh = argc > 1 ? argv[1] : "";
  if (refresh != "statement" && refresh != "draw") {
    std::fprintf(stderr, "usage: %s statement|draw [--default-background] MODE ...\n", argv[0]);
    return 2;
  }
  peer::UseRefresh(refresh == "draw" ? peer::Refresh::EachDraw : peer::Refresh::EachStatement);
  int skip = 1;
  if (argc > 2 && std::string(argv[2]) == "--default-background") {
    peer::UseDefaultBackground(true);
    skip = 2;
  }
  // The program name moves to just before the mode: "bench_peer draw run" reaches DriverMain as
  // "bench_peer run", with argc 2.
  argv[skip] = argv[0];
  return DriverMain(argc - skip, argv + skip);
}
