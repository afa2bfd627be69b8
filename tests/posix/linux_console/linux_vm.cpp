/*
 * Runs a Linux guest under QEMU as a child process and watches it from the host. The constructor
 * packs an initramfs in memory, writes it to a temporary directory, forks QEMU and connects to its
 * QMP socket. After that, Command carries every QMP request, for key presses and for memory dumps,
 * while exit status and cursor are parsed afresh from serial.log at each call. A constructor that
 * fails returns early and leaves qmp_ at -1, so Command then answers "" and its callers report
 * failure.
 */
#include "tests/posix/linux_console/linux_vm.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace linuxvm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint32_t kTextMemory = 0xB8000;
// 4000 bytes, two for each of the 2000 cells. Read() takes a dump of any other size as a failure.
constexpr int kScreenBytes = 80 * 25 * 2;

// A file that cannot be opened reads as "", the same as an empty one, so the logs may be asked for
// before they exist.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the line that says the exit status starts, or npos.
std::size_t StatusLine(const std::string& serial) {
  // The log is read while it is being written, so a line counts only once its newline is there:
  // "status 1" could still become "status 12". The word must also begin a line, or it is some
  // other message's text.
  for (std::size_t at = serial.find("status "); at != std::string::npos; at = serial.find("status ", at + 1))
    if ((at == 0 || serial[at - 1] == '\n') && serial.find('\n', at) != std::string::npos) return at;
  return std::string::npos;
}

// The newest of Debian's kernels in /boot (as linux-image-amd64 installs
// them) that may be read; "" when there is none.
std::string Kernel() {
  std::string newest;
  std::error_code error;
  // With the error code, a missing /boot yields no entries instead of an exception.
  for (const auto& entry : fs::directory_iterator("/boot", error)) {
    const std::string path = entry.path().string();
    if (entry.path().filename().string().rfind("vmlinuz-", 0) != 0 || access(path.c_str(), R_OK) != 0) continue;
    // strverscmp compares runs of digits as numbers, so vmlinuz-6.10 is newer than vmlinuz-6.9; a
    // plain string comparison would say the opposite.
    if (newest.empty() || strverscmp(path.c_str(), newest.c_str()) > 0) newest = path;
  }
  return newest;
}

// The libraries a program loads, the dynamic loader among them, as ldd
// lists them (none for a static one).
std::vector<std::string> Libraries(const std::string& program) {
  std::vector<std::string> found;
  FILE* ldd = popen(("ldd '" + program + "' 2>/dev/null").c_str(), "r");
  if (ldd == nullptr) return found;
  char line[1024];
  while (std::fgets(line, sizeof line, ldd) != nullptr) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // The first word with a leading slash is the file: the third in "libc.so.6 => /lib/libc.so.6
      // (0x...)", the first on the loader's own line. The vdso has no path and is passed over.
      if (word[0] == '/') {
        found.push_back(word);
        break;
      }
    }
  }
  pclose(ldd);
  return found;
}

// An initramfs in the kernel's "newc" cpio format, made in memory.
class Archive {
 public:
  void Directory(const std::string& path) { Entry(path, 040755, "", 0, 0); }
  void File(const std::string& path, const std::string& bytes, unsigned mode) {
    Entry(path, 0100000 | mode, bytes, 0, 0);
  }
  void CharacterDevice(const std::string& path, unsigned major, unsigned minor) {
    Entry(path, 020600, "", major, minor);
  }
  // A file of the host at the same path, its directories first.
  void HostFile(const std::string& path, unsigned mode) {
    fs::path dir = fs::path(path).parent_path();
    std::vector<std::string> parents;
    // The walk goes upwards, so each parent is put in front: /lib/a/b.so gives /lib, then /lib/a.
    // The kernel unpacks entries in order and does not make missing parents.
    for (; dir != "/" && !dir.empty(); dir = dir.parent_path()) parents.insert(parents.begin(), dir.string());
    for (const std::string& parent : parents) Directory(parent);
    // The read follows symbolic links, so a library's link name becomes a regular file with the
    // target's bytes.
    File(path, ReadFile(path), mode);
  }
  // The trailer entry ends a cpio archive, so this is called once, after every other entry.
  std::string Finished() {
    Entry("TRAILER!!!", 0, "", 0, 0);
    return bytes_;
  }

 private:
  void Entry(const std::string& path, unsigned mode, const std::string& data, unsigned major, unsigned minor) {
    const std::string name = path[0] == '/' ? path.substr(1) : path;
    // The mask picks out the file type. Only directories are remembered; a file added twice is
    // written twice.
    if ((mode & 0170000) == 040000 && !made_.insert(name).second) return;  // each directory once
    // Six characters of magic, 13 fields of 8 hex digits and the terminator: 6 + 104 + 1 = 111.
    char header[111];
    std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", ++inode_, mode,
                  0, 0, 1, 0, static_cast<unsigned>(data.size()), 0, 0, major, minor,
                  static_cast<unsigned>(name.size() + 1), 0);
    bytes_ += header;
    bytes_ += name;
    // The name's size in the header counts this zero byte too.
    bytes_ += '\0';
    Pad();
    bytes_ += data;
    Pad();
  }
  // Name and data must each end on a multiple of 4 from the archive's start. After "init" as first
  // entry, 110 + 5 = 115 bytes need 1 more; at 116 the outer remainder turns 4 into 0.
  void Pad() { bytes_.append((4 - bytes_.size() % 4) % 4, '\0'); }

  std::string bytes_;
  unsigned inode_ = 0;
  std::set<std::string> made_;
};

std::string Initramfs(const std::string& program) {
  Archive archive;
  // File() makes no parents, so these come before the files put in them.
  for (const char* dir : {"/bin", "/dev", "/proc"}) archive.Directory(dir);
  // The first program's fds 0, 1 and 2, before devtmpfs is mounted.
  archive.CharacterDevice("/dev/console", 5, 1);
  archive.File("/init", ReadFile(QUORVANTELIS_LINUX_INIT), 0755);
  archive.File("/bin/busybox", ReadFile(QUORVANTELIS_BUSYBOX), 0755);
  archive.File("/bin/quorvantelis", ReadFile(program), 0755);
  for (const std::string& binary : {std::string(QUORVANTELIS_BUSYBOX), program})
    for (const std::string& library : Libraries(binary)) archive.HostFile(library, 0755);
  // The console's terminfo entry, where the program reads whether it erases with the background.
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (fs::exists(std::string(dir) + "/l/linux")) {
      archive.HostFile(std::string(dir) + "/l/linux", 0644);
      break;
    }
  }
  return archive.Finished();
}

}  // namespace

// Sets why only when the answer is false. Machine's constructor does not repeat these checks.
bool CanRun(std::string* why) {
  for (const char* path : {QUORVANTELIS_QEMU, QUORVANTELIS_BUSYBOX}) {
    if (access(path, X_OK) != 0) {
      *why = std::string("not there: ") + path;
      return false;
    }
  }
  if (Kernel().empty()) {
    *why = "no kernel to read in /boot (linux-image-amd64)";
    return false;
  }
  return true;
}

Machine::Machine(const std::string& program) {
  std::string base = (fs::temp_directory_path() / "quorvantelis-linux-XXXXXX").string();
  // mkdtemp fills in the X's in place. dir_ is set only after it succeeds, so the destructor
  // removes nothing but a directory made here.
  if (mkdtemp(base.data()) == nullptr) return;
  dir_ = base;
  // The temporary stream closes at the end of this statement, so the archive is complete before
  // QEMU opens it.
  std::ofstream(dir_ + "/initramfs.cpio", std::ios::binary) << Initramfs(program);
  const std::string qmp = dir_ + "/qmp.sock";
  // The kernel's own messages go to the serial port, so tty1 shows only the
  // program; no blanking of an idle console.
  const std::pair<std::string, std::string> options[] = {{"-machine", "pc"},
                                                         {"-accel", "tcg"},
                                                         {"-m", "256"},
                                                         {"-smp", "1"},
                                                         {"-display", "none"},
                                                         {"-device", "VGA"},
                                                         {"-kernel", Kernel()},
                                                         {"-initrd", dir_ + "/initramfs.cpio"},
                                                         {"-append", "console=ttyS0 quiet consoleblank=0 panic=-1"},
                                                         {"-serial", "file:" + dir_ + "/serial.log"},
                                                         {"-qmp", "unix:" + qmp + ",server=on,wait=off"}};
  // With panic=-1 the kernel reboots at once on a panic, and -no-reboot turns that into QEMU's
  // exit, so a dead guest does not linger.
  std::vector<std::string> args = {QUORVANTELIS_QEMU, "-nodefaults", "-no-user-config", "-no-reboot"};
  for (const auto& [option, value] : options) args.insert(args.end(), {option, value});
  std::vector<char*> argv;
  // These pointers lead into args, which must not change from here to execv.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string log = dir_ + "/qemu.log";
  const pid_t parent = getpid();
  qemu_ = fork();
  if (qemu_ == 0) {
    // The machine goes with the test, however the test ends (a crash, ctest's timeout).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl, its death signal would never come; a changed parent pid
    // shows that.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY), out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (qemu_ < 0) return;
  // QEMU makes its socket as it starts, which a busy machine may take a while for.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminator must fit in sun_path, which a long temporary directory can
  // prevent.
  if (qmp.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, qmp.c_str(), qmp.size() + 1);
  WaitFor(
      [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
          qmp_ = fd;
          return true;
        }
        if (fd >= 0) close(fd);
        return waitpid(qemu_, nullptr, WNOHANG) != 0;  // QEMU ended: no use waiting
      },
      60s);
  // QMP takes no other command until this one has been answered.
  if (qmp_ >= 0) Command(R"({"execute": "qmp_capabilities"})");
}

Machine::~Machine() {
  if (qmp_ >= 0) {
    Command(R"({"execute": "quit"})");
    close(qmp_);
  }
  if (qemu_ > 0) {
    int status = 0;
    // QEMU gets 20 seconds to quit before it is killed; waiting for it also leaves no zombie.
    if (!WaitFor([&] { return waitpid(qemu_, &status, WNOHANG) == qemu_; }, 20s)) {
      kill(qemu_, SIGKILL);
      waitpid(qemu_, &status, 0);
    }
  }
  std::error_code error;
  if (!keep_ && !dir_.empty()) fs::remove_all(dir_, error);
}

std::string Machine::Command(const std::string& json) {
  if (qmp_ < 0) return "";
  const std::string line = json + "\n";
  // MSG_NOSIGNAL makes a QEMU that has gone an error here instead of a SIGPIPE that ends the test.
  if (send(qmp_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return "";
  // Lines come until the command's reply: the greeting, events, then {"return": ...} or {"error": ...}.
  std::string pending;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    // Only whole lines are examined; a partial one stays in pending until more arrives. An error
    // reply is returned too, so callers look for "return" themselves.
    for (std::size_t at; (at = pending.find('\n')) != std::string::npos;) {
      const std::string reply = pending.substr(0, at);
      pending.erase(0, at + 1);
      if (reply.find("\"return\"") != std::string::npos || reply.find("\"error\"") != std::string::npos) return reply;
    }
    pollfd p{qmp_, POLLIN, 0};
    // Polling a second at a time lets the loop notice its deadline when nothing comes.
    if (poll(&p, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(qmp_, buffer, sizeof buffer, 0);
    if (got <= 0) return "";
    pending.append(buffer, static_cast<std::size_t>(got));
  }
  return "";
}

Screen Machine::Read() {
  const std::string file = dir_ + "/screen.bin";
  // Without this, an earlier dump could pass for the present screen.
  fs::remove(file);
  const std::string reply =
      Command(R"({"execute": "pmemsave", "arguments": {"val": )" + std::to_string(kTextMemory) + R"(, "size": )" +
              std::to_string(kScreenBytes) + R"(, "filename": ")" + file + R"("}})");
  Screen screen;
  const std::string bytes = ReadFile(file);
  if (reply.find("\"return\"") == std::string::npos || bytes.size() != kScreenBytes) return screen;
  for (int i = 0; i < kScreenBytes; i += 2) {
    // Low byte first: 41h then 07h become 0741h, code 41h and attribute 07h. The casts keep bytes
    // from 80h up from being sign-extended.
    screen.words.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return screen;
}

bool Machine::SendKeys(const std::vector<std::string>& keys) {
  std::string list;
  for (const std::string& key : keys)
    list += std::string(list.empty() ? "" : ", ") + R"({"type": "qcode", "data": ")" + key + "\"}";
  // True means that QEMU accepted the keys, not that the program has read them.
  return Command(R"({"execute": "send-key", "arguments": {"keys": [)" + list + "]}}").find("\"return\"") !=
         std::string::npos;
}

std::string Machine::Serial() const { return ReadFile(dir_ + "/serial.log"); }

std::optional<int> Machine::Status() const {
  const std::string serial = Serial();
  const std::size_t at = StatusLine(serial);
  if (at == std::string::npos) return std::nullopt;
  // 7 is the length of "status "; atoi stops at the newline.
  return std::atoi(serial.c_str() + at + 7);
}

std::optional<Cursor> Machine::LastCursor(bool afterExit) const {
  const std::string serial = Serial();
  std::size_t from = 0;
  // Without afterExit the search starts at the top of the log.
  if (afterExit && (from = StatusLine(serial)) == std::string::npos) return std::nullopt;
  std::optional<Cursor> last;
  std::istringstream lines(serial.substr(from));
  for (std::string line; std::getline(lines, line);) {
    if (lines.eof()) break;  // the last line may be half written
    std::istringstream words(line);
    std::string word;
    int rows = 0, columns = 0, column = -1, row = -1;
    // The line gives the size, then the position counted from 0: "cursor 25 80 0 24" becomes
    // column 1, row 25. Lines for another screen size are ignored.
    if (words >> word >> rows >> columns >> column >> row && word == "cursor" && rows == 25 && columns == 80)
      last = Cursor{column + 1, row + 1};
  }
  return last;
}

std::string Machine::Log() const {
  // The cursor's lines, a few a second, but the last.
  std::string said, cursor;
  std::istringstream lines(Serial());
  for (std::string line; std::getline(lines, line);) {
    // Each cursor line replaces the one before, and the last is shown after all other serial text,
    // not where it occurred.
    if (line.rfind("cursor", 0) == 0) {
      cursor = line + "\n";
    } else {
      said += line + "\n";
    }
  }
  return "in " + dir_ + "\n--- serial:\n" + said + cursor + "--- qemu:\n" + ReadFile(dir_ + "/qemu.log");
}

}  // namespace linuxvm
