// QUORV.COM in Debian's dosbox with no window: a fresh drive of its own, the
// resident helper loaded with a script (see helper/helper.cpp), the program
// run from a batch file that writes its exit status, and what the helper
// wrote read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// What DOS writes after the program has ended (the batch file's echo, the
// loader's message), at the cursor the program left, before LATER.BIN is dumped.
inline constexpr const char* kDosWrites = "DOS";

// The PC's timer, in milliseconds from midnight.
inline double TimerMs(std::uint32_t ticks, std::uint16_t cycles) { return (ticks * 65536.0 + cycles) / 1193.182; }

// The text screen as the helper wrote it: cells, cursor, the tick count.
struct Screen {
  std::vector<std::uint16_t> words;  // 80 x 25: the code, then the attribute
  int column = 0;                    // the cursor, from 1
  int row = 0;
  std::uint32_t ticks = 0;            // the BIOS's count, 18.2 a second
  bool blinkMode = false;             // attribute bit 7 blinks, rather than brightening the background (the VGA's)
  bool blinkCopy = false;             // the same as the BIOS's copy at 40:65 says
  std::uint16_t cycles = 0;           // the timer chip's 1.193182 MHz cycles into the tick
  int rows = 0;                       // as the BIOS says (40:84, rows less one); 0: it does not say
  std::uint16_t waitingKey = 0xFFFF;  // first in the BIOS's keyboard buffer; FFFF: none

  // On the PC's timer, in milliseconds from some time before.
  double Ms() const { return TimerMs(ticks, cycles); }

  std::uint8_t Code(int c, int r) const { return static_cast<std::uint8_t>(words[(r - 1) * 80 + c - 1]); }
  std::uint8_t Attribute(int c, int r) const { return static_cast<std::uint8_t>(words[(r - 1) * 80 + c - 1] >> 8); }
};

// A pause on the PC's timer: at the program's word before it, and at the key
// test after the block's erase.
struct TimedPause {
  double startMs, endMs;
};

// Where the full blocks stood at one pause (see the helper's "blocks").
struct Blocks {
  int left, top, right, bottom, count, attribute;
};

struct Run {
  int status = -1;     // the program's exit status as the batch file saw it; -1: none
  double seconds = 0;  // dosbox's whole run, on the real clock
  std::string log;     // what dosbox said, for a failure's message
  std::string dir;     // its drive C:
  std::string top;     // the run's own directory, with the drive and dosbox's settings
  std::optional<Screen> Dump(const std::string& file) const;
  // The microseconds the program asked of each BIOS wait, in order.
  std::vector<std::uint32_t> Pauses() const;
  // The int 1Bh and 23h vectors when the helper was loaded and when the
  // program exited, as segment:offset: {1Bh before, 1Bh after, 23h before, 23h after}.
  std::vector<std::uint32_t> Vectors() const;
  // How many calls of each kind the helper saw: load, take, test, pause, exit, bell.
  std::vector<std::uint16_t> Calls() const;
  std::vector<Blocks> BlocksAtEachPause() const;
  std::vector<TimedPause> Times() const;
  // When the file was last written, on the host's real clock, in ms.
  double WrittenAtMs(const std::string& file) const;
  void Remove() const;                                                // the run's directory and all in it
  std::vector<std::uint32_t> Words32(const std::string& file) const;  // little-endian
};

// A file's bytes; "" where there is none.
std::string ReadFile(const std::string& path);

// dosbox and both programs are there to run.
bool CanRun(std::string* why);

// Runs the program (QUORV.COM, or another of the DOS build) with the
// helper's script, one action a line, and the program's command line.
Run RunProgram(const std::string& script, int timeoutSeconds = 30,
               const std::string& program = QUORVANTELIS_DOS_PROGRAM, const std::string& arguments = "");

}  // namespace dos
