// The driver on our own console, on the real terminal.
#include "bench/driver.h"
#include "console/console.h"

void DriverExit(int status) { ConsoleExit(status); }

int main(int argc, char** argv) { return DriverMain(argc, argv); }
