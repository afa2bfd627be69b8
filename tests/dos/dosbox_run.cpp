/*
 * Runs a DOS program inside dosbox from start to finish and turns what it left on disk into values
 * a test can check. RunProgram lays out a temporary drive C: with the programs, the script and a
 * generated batch file, then forks dosbox on a generated configuration and waits for it up to a
 * time limit. Nothing passes between the two sides but files: the batch file leaves the exit
 * status in STATUS.TXT, and the Run methods decode the others from the drive when asked. They must
 * therefore be called before Run::Remove.
 */
#include "tests/dos/dosbox_run.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace dos {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the text is on disk before dosbox
// is started.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// `if errorlevel N` holds for a status of N or more: asked from 255 down,
// the first that holds is the status.
std::string BatchFile(const std::string& arguments) {
  std::string bat =
      "@echo off\r\nQHELP.COM SCRIPT.TXT\r\nQUORV.COM" + (arguments.empty() ? "" : " " + arguments) + "\r\n";
  for (int n = 255; n >= 1; --n) bat += "if errorlevel " + std::to_string(n) + " goto s" + std::to_string(n) + "\r\n";
  // Status 0 fails every test above and falls through to here. Each branch needs its goto end:
  // without it, status 3 would run on through s2 and s1 and leave 1 in STATUS.TXT.
  bat += "echo 0 > STATUS.TXT\r\ngoto end\r\n";
  for (int n = 255; n >= 1; --n)
    bat += ":s" + std::to_string(n) + "\r\necho " + std::to_string(n) + " > STATUS.TXT\r\ngoto end\r\n";
  // Then DOS writes on the screen the program left, as its prompt would:
  // what it wrote is dumped to LATER.BIN.
  return bat + ":end\r\necho " + kDosWrites + "\r\nQDUMP.COM LATER.BIN\r\n";
}

// cycles=auto: real-mode code at a steady speed, where max would burn a core
// while the program waits.
std::string Config(const fs::path& drive) {
  // RUN.BAT needs the call: a batch file started without it does not return to its caller, so exit
  // would not be reached and dosbox would stay open until the timeout.
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
         "[cpu]\ncore=normal\ncycles=auto\n"
         "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[autoexec]\nmount c \"" +
         drive.string() + "\"\nc:\ncall RUN.BAT\nexit\n";
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool CanRun(std::string* why) {
  // Stops at the first path that is missing and names it in *why, which must not be null; on
  // success *why is left as it was.
  for (const char* path : {QUORVANTELIS_DOSBOX, QUORVANTELIS_DOS_PROGRAM, QUORVANTELIS_DOS_HELPER,
                           QUORVANTELIS_DOS_PROBE, QUORVANTELIS_DOS_OLD_CPU, QUORVANTELIS_DOS_DUMP}) {
    if (!fs::exists(path)) {
      *why = std::string("not there: ") + path;
      return false;
    }
  }
  return true;
}

Run RunProgram(const std::string& script, int timeoutSeconds, const std::string& program,
               const std::string& arguments) {
  // mkdtemp overwrites the X's in place, so it needs a writable string. The unique name keeps runs
  // at the same time apart.
  std::string pattern = (fs::temp_directory_path() / "quorv-dos-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path drive = dir / "c";
  fs::create_directory(drive);
  fs::copy_file(program, drive / "QUORV.COM");
  fs::copy_file(QUORVANTELIS_DOS_HELPER, drive / "QHELP.COM");
  fs::copy_file(QUORVANTELIS_DOS_DUMP, drive / "QDUMP.COM");
  WriteFile(drive / "SCRIPT.TXT", script);
  WriteFile(drive / "RUN.BAT", BatchFile(arguments));
  WriteFile(dir / "dosbox.conf", Config(drive));

  Run run;
  run.dir = drive.string();
  run.top = dir.string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // Without a video driver dosbox would draw on this terminal and never end.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", dir.c_str(), 1);  // its own settings stay out of ours
    const std::string log = (dir / "dosbox.log").string();
    freopen("/dev/null", "r", stdin);
    freopen(log.c_str(), "w", stdout);
    // Standard error shares the log's file offset with standard output, so neither overwrites the
    // other.
    dup2(fileno(stdout), 2);
    const std::string conf = (dir / "dosbox.conf").string();
    execl(QUORVANTELIS_DOSBOX, "dosbox", "-conf", conf.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int waited = 0;
  for (;;) {
    if (waitpid(child, &waited, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
      kill(child, SIGKILL);
      // Blocks until the killed child is reaped, so no zombie stays and dosbox has stopped writing
      // before its files are read.
      waitpid(child, &waited, 0);
      run.log = "dosbox killed after " + std::to_string(timeoutSeconds) + " s\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Appended, so that a timeout message stays ahead of dosbox's own output.
  run.log += ReadFile(dir / "dosbox.log");
  const std::string status = ReadFile(drive / "STATUS.TXT");
  // With no STATUS.TXT, as after a timeout in mid-program, status keeps its -1. atoi stops at the
  // space or line end after the digits.
  if (!status.empty()) run.status = std::atoi(status.c_str());
  return run;
}

std::optional<Screen> Run::Dump(const std::string& file) const {
  const std::string bytes = ReadFile(fs::path(dir) / file);
  // 80 x 25 cells of 2 bytes make 4000, and 13 bytes of state follow. Any other size, a missing
  // file's 0 included, gives no screen.
  if (bytes.size() != 4013) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  Screen screen;
  for (std::size_t i = 0; i < 2000; ++i)
    screen.words.push_back(static_cast<std::uint16_t>(byte(2 * i) | byte(2 * i + 1) << 8));
  screen.column = byte(4000) + 1;
  screen.row = byte(4001) + 1;
  // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does
  // not fit a signed int.
  screen.ticks = byte(4002) | byte(4003) << 8 | byte(4004) << 16 | static_cast<std::uint32_t>(byte(4005)) << 24;
  screen.blinkCopy = (byte(4006) & 0x20) != 0;
  screen.cycles = static_cast<std::uint16_t>(byte(4007) | byte(4008) << 8);
  // 24 becomes 25 rows, while 0 stays 0 rather than turning into 1.
  screen.rows = byte(4009) == 0 ? 0 : byte(4009) + 1;
  screen.waitingKey = static_cast<std::uint16_t>(byte(4010) | byte(4011) << 8);
  screen.blinkMode = (byte(4012) & 0x08) != 0;
  return screen;
}

void Run::Remove() const {
  // With an error code passed in, a failed removal does not throw.
  std::error_code ignored;
  fs::remove_all(top, ignored);
}

std::vector<std::uint32_t> Run::Vectors() const { return Words32("VECTORS.BIN"); }

std::vector<std::uint32_t> Run::Pauses() const { return Words32("PAUSES.BIN"); }

double Run::WrittenAtMs(const std::string& file) const {
  struct stat info {};
  if (stat((fs::path(dir) / file).c_str(), &info) != 0) return 0;
  return info.st_mtim.tv_sec * 1e3 + info.st_mtim.tv_nsec / 1e6;
}

std::vector<Blocks> Run::BlocksAtEachPause() const {
  const std::string bytes = ReadFile(fs::path(dir) / "BLOCKS.BIN");
  std::vector<Blocks> blocks;
  // A partial record at the end is dropped: 14 bytes give two entries.
  for (std::size_t i = 0; i + 6 <= bytes.size(); i += 6) {
    const auto b = [&](std::size_t k) { return static_cast<int>(static_cast<std::uint8_t>(bytes[i + k])); };
    blocks.push_back({b(0), b(1), b(2), b(3), b(4), b(5)});
  }
  return blocks;
}

// Each entry: the tick count (4 bytes), the cycles (2) and 2 of padding, at
// the start and at the end.
std::vector<TimedPause> Run::Times() const {
  const std::vector<std::uint32_t> words = Words32("TIMES.BIN");
  std::vector<TimedPause> times;
  for (std::size_t i = 0; i + 4 <= words.size(); i += 4) {
    // The casts keep the cycles and drop the padding in the upper half of the word. One tick and 0
    // cycles come to about 54.9 ms.
    times.push_back({TimerMs(words[i], static_cast<std::uint16_t>(words[i + 1])),
                     TimerMs(words[i + 2], static_cast<std::uint16_t>(words[i + 3]))});
  }
  return times;
}

std::vector<std::uint16_t> Run::Calls() const {
  const std::string bytes = ReadFile(fs::path(dir) / "CALLS.BIN");
  std::vector<std::uint16_t> calls;
  for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2)
    calls.push_back(
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  return calls;
}

std::vector<std::uint32_t> Run::Words32(const std::string& file) const {
  const std::string bytes = ReadFile(fs::path(dir) / file);
  std::vector<std::uint32_t> pauses;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, so the bytes 78 56 34 12 become 0x12345678. The unsigned
    // cast keeps a byte of 0x80 or more from being sign-extended over the others.
    for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<std::uint8_t>(bytes[i + b]);
    pauses.push_back(value);
  }
  return pauses;
}

}  // namespace dos
