// The driver on our own console, on the real terminal.
#include "bench/driver.h"
#include "console/platform.h"

void DriverExit(int status) { console::ExitProcess(status); }

int main(int argc, char** argv) { return DriverMain(argc, argv); }
