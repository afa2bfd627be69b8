/*
 * Decides whether an erase on the current terminal fills with the background colour. The name in
 * TERM is looked up directory by directory, the file found is read into memory, and one boolean is
 * picked out of its bytes. An empty optional means "no answer here" and sends the search on to the
 * next place, while a false is an answer and ends it. Only when the whole search gives nothing is
 * the name itself judged.
 */
#include "console/posix/terminfo_bce.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace console {
namespace {

// The two formats: 16-bit numbers, and 32-bit ones (ncurses 6.1 on, for
// entries with a number past 32767). Booleans come the same way in both.
constexpr int kLegacyMagic = 0432;
constexpr int kExtendedMagic = 01036;
constexpr int kHeaderBytes = 12;
// The place of bce among the booleans, fixed by terminfo's own order.
constexpr int kBceIndex = 28;
// Far beyond any entry; a bigger file is not one.
constexpr long kLargestEntry = 1 << 20;

// Low byte first, then narrowed to 16 bits so that the sign survives: FF FF gives -1, which the
// caller rejects as a size. The caller must have checked that at + 1 is inside bytes.
int Short(std::span<const std::uint8_t> bytes, int at) {
  return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (static_cast<long>(bytes.size()) > kLargestEntry) break;
  }
  std::fclose(file);
  return bytes;
}

// A name that stays inside the directory it is looked up in.
bool UsableName(const std::string& term) {
  return !term.empty() && term[0] != '.' && term.find('/') == std::string::npos;
}

}  // namespace

std::optional<bool> BceOfEntry(std::span<const std::uint8_t> entry) {
  if (entry.size() < kHeaderBytes) return std::nullopt;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const int namesBytes = Short(entry, 2);
  const int booleans = Short(entry, 4);
  if (namesBytes < 0 || booleans < 0) return std::nullopt;
  // Header, names, then one byte per boolean: with 20 bytes of names the flag is at 12 + 20 + 28 =
  // 60.
  const std::size_t at = static_cast<std::size_t>(kHeaderBytes + namesBytes + kBceIndex);
  // Tested before the bounds: an entry with 28 booleans holds indexes 0 to 27, so it answers false
  // even if it ends there.
  if (booleans <= kBceIndex) return false;  // an older entry, which ends before it
  if (at >= entry.size()) return std::nullopt;
  return entry[at] == 1;
}

std::optional<bool> BceOfTerminal(const std::string& term, const std::vector<std::string>& directories) {
  if (!UsableName(term)) return std::nullopt;
  char hex[3];
  // "screen" gives "73". The cast keeps a byte above 7F from being sign-extended past two digits.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& directory : directories) {
    if (directory.empty()) continue;
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex)}) {
      const auto bytes = ReadFile(directory + "/" + letter + "/" + term);
      if (!bytes) continue;
      if (const auto bce = BceOfEntry(*bytes)) return bce;
    }
  }
  return std::nullopt;
}

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO")) directories.emplace_back(own);
  if (const char* home = std::getenv("HOME")) directories.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      // Without a colon, substr takes all that is left. "a::b" yields an empty name in the middle,
      // which BceOfTerminal skips.
      directories.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo",
                             "/usr/share/lib/terminfo", "/usr/local/share/terminfo"}) {
    directories.emplace_back(system);
  }
  return directories;
}

bool ErasesWithBackgroundByName(const std::string& term) {
  // rfind from position 0 matches only at the start: "screen-256color" gives false,
  // "screen-256color-bce" true, "xterm" true.
  const bool screen = term == "screen" || term.rfind("screen.", 0) == 0 || term.rfind("screen-", 0) == 0;
  return !screen || term.find("bce") != std::string::npos;
}

bool TerminalErasesWithBackground() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return true;
  if (const auto bce = BceOfTerminal(term, TerminfoDirectories())) return *bce;
  return ErasesWithBackgroundByName(term);
}

}  // namespace console
