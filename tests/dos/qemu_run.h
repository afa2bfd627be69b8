// QUORV.COM on QEMU's PC with SeaBIOS, a BIOS of another lineage than
// dosbox's, and no DOS: the same helper and script as in dosbox, the same
// files read back (see qemu_run.cpp), and keys pressed on the emulated
// keyboard where the script says "press".
#pragma once

#include <string>

#include "tests/dos/dosbox_run.h"

namespace dos {

// QEMU, SeaBIOS and the programs are there to run.
bool CanRunOnSeaBios(std::string* why);

Run RunOnSeaBios(const std::string& script, int timeoutSeconds = 30,
                 const std::string& program = QUORVANTELIS_DOS_PROGRAM, const std::string& arguments = "");

}  // namespace dos
