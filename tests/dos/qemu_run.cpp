// The program on QEMU's PC with SeaBIOS and no DOS: a floppy of the tests'
// own (BOOT.BIN, then QLOAD.COM, which runs the others as the batch file
// does in dosbox), the files the helper writes read from the debug console
// into a directory, as dosbox's drive holds them, and the keys the helper
// asks for pressed on the emulated keyboard through QEMU's monitor (QMP).
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/dos/qemu_run.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

constexpr std::size_t kSector = 512;
constexpr std::size_t kFloppy = 1474560;

// The boot sector, then at sector 1 the table of files (a name of 12 bytes,
// offset and size from sector 1), then the files, each from a sector of its
// own, QLOAD.COM first (where BOOT.BIN looks for it).
std::string Floppy(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string table(kSector, '\0'), body;
  std::size_t offset = kSector;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bytes] = files[i];
    std::memcpy(&table[i * 20], name.data(), std::min<std::size_t>(name.size(), 12));
    Put32(table, i * 20 + 12, static_cast<std::uint32_t>(offset));
    Put32(table, i * 20 + 16, static_cast<std::uint32_t>(bytes.size()));
    std::string padded = bytes;
    padded.resize((bytes.size() + kSector - 1) / kSector * kSector, '\0');
    body += padded;
    offset += padded.size();
  }
  std::string boot = ReadFile(QUORVANTELIS_DOS_BOOT);
  const std::size_t sectors = (table.size() + body.size()) / kSector;
  boot[508] = static_cast<char>(sectors);
  boot[509] = static_cast<char>(sectors >> 8);
  std::string disk = boot + table + body;
  disk.resize(kFloppy, '\0');
  return disk;
}

// QEMU's monitor, spoken in its JSON (QMP): one command at a time.
class Monitor {
 public:
  bool Connect(const std::string& path, std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const timeval wait{10, 0};  // a QEMU that stops answering fails the run, not the test's time
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        return Reply().find("QMP") != std::string::npos && Command(R"({"execute":"qmp_capabilities"})");
      }
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  ~Monitor() {
    if (fd_ >= 0) close(fd_);
  }

  // keys as QEMU's names joined by '-', pressed together and let go.
  bool Press(const std::string& keys) {
    std::string list;
    std::stringstream names(keys);
    for (std::string name; std::getline(names, name, '-');)
      list += (list.empty() ? "" : ",") + std::string(R"({"type":"qcode","data":")") + name + "\"}";
    return Command(R"({"execute":"send-key","arguments":{"keys":[)" + list + "]}}");
  }

  std::string log;

 private:
  // The next line that is a command's reply, events passed over.
  std::string Reply() {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.find("\"event\"") == std::string::npos) return line;
        continue;
      }
      char bytes[4096];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n <= 0) return "";
      buffer_.append(bytes, static_cast<std::size_t>(n));
    }
  }
  bool Command(const std::string& json) {
    const std::string line = json + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    const std::string reply = Reply();
    if (reply.find("\"return\"") != std::string::npos) return true;
    log += "monitor: " + json + " -> " + reply + "\n";
    return false;
  }

  int fd_ = -1;
  std::string buffer_;
};

// What QLOAD.COM said on the debug console, taken record by record: the
// files into drive, the keys asked for pressed, the status noted. True once
// it said "done".
struct Console {
  fs::path drive;
  std::size_t at = 0;  // how much of the output is taken
  bool Take(const std::string& output, Monitor& monitor, Run& run) {
    for (;;) {
      const std::size_t end = output.find('\n', at);
      if (end == std::string::npos) return false;
      std::istringstream line(output.substr(at, end - at));
      std::string what, name;
      line >> what >> name;
      std::size_t next = end + 1;
      if (what == "open") {
        std::ofstream(drive / name, std::ios::binary | std::ios::trunc);
      } else if (what == "write") {
        std::size_t count = 0;
        line >> count;
        if (output.size() < next + count) return false;  // the rest is still to come
        std::ofstream(drive / name, std::ios::binary | std::ios::app) << output.substr(next, count);
        next += count;
      } else if (what == "close") {
        if (name == "PRESS.TXT" && !monitor.Press(ReadFile(drive / name))) run.log += "a key was not pressed\n";
      } else if (what == "status") {
        run.status = std::atoi(name.c_str());
      } else {
        run.log += "loader: " + output.substr(at, end - at) + "\n";
        if (what == "done") {
          at = next;
          return true;
        }
      }
      at = next;
    }
  }
};

}  // namespace

Run RunOnSeaBios(const std::string& script, int timeoutSeconds, const std::string& program,
                 const std::string& arguments) {
  std::string pattern = (fs::temp_directory_path() / "quorv-pc-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path drive = dir / "c";
  fs::create_directory(drive);
  Run run;
  run.dir = drive.string();
  run.top = dir.string();
  {
    std::ofstream floppy(dir / "floppy.img", std::ios::binary);
    floppy << Floppy({{"QLOAD.COM", ReadFile(QUORVANTELIS_DOS_LOADER)},
                      {"QHELP.COM", ReadFile(QUORVANTELIS_DOS_HELPER)},
                      {"QUORV.COM", ReadFile(program)},
                      {"QDUMP.COM", ReadFile(QUORVANTELIS_DOS_DUMP)},
                      {"SCRIPT.TXT", script},
                      {"ARGS.TXT", arguments}});
  }
  const std::string output = (dir / "debug.out").string(), monitorPath = (dir / "qmp").string();
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::seconds(timeoutSeconds);
  const pid_t child = fork();
  if (child == 0) {
    const std::string log = (dir / "qemu.log").string();
    freopen("/dev/null", "r", stdin);
    freopen(log.c_str(), "w", stdout);
    dup2(fileno(stdout), 2);
    const std::string drive = "file=" + (dir / "floppy.img").string() + ",format=raw,if=floppy";
    const std::string debug = "file,id=debug,path=" + output;
    const std::string qmp = "unix:" + monitorPath + ",server=on,wait=off";
    execl(QUORVANTELIS_QEMU, "qemu-system-i386", "-accel", "tcg", "-icount", "shift=5,sleep=on", "-display", "none",
          "-bios", QUORVANTELIS_SEABIOS, "-vga", "std", "-m", "4", "-nic", "none", "-no-reboot", "-drive",
          drive.c_str(), "-boot", "a", "-chardev", debug.c_str(), "-device", "isa-debugcon,chardev=debug,iobase=0xe9",
          "-qmp", qmp.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Monitor monitor;
  Console console{drive};
  bool done = false;
  if (!monitor.Connect(monitorPath, until)) run.log += "no monitor\n";
  int waited = 0;
  bool ended = false;
  while (!done && std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &waited, WNOHANG) == child) {
      ended = true;
      break;
    }
    done = console.Take(ReadFile(output), monitor, run);
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!done) run.log += "no end after " + std::to_string(timeoutSeconds) + " s\n";
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &waited, 0);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.log += monitor.log + ReadFile(dir / "qemu.log");
  return run;
}

bool CanRunOnSeaBios(std::string* why) {
  for (const char* path : {QUORVANTELIS_QEMU, QUORVANTELIS_SEABIOS, QUORVANTELIS_DOS_LOADER, QUORVANTELIS_DOS_BOOT,
                           QUORVANTELIS_DOS_PROGRAM, QUORVANTELIS_DOS_HELPER, QUORVANTELIS_DOS_DUMP}) {
    if (!fs::exists(path)) {
      *why = std::string("not there: ") + path;
      return false;
    }
  }
  return true;
}

}  // namespace dos
