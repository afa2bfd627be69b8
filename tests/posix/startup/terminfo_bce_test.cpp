// Reading terminfo's bce flag ourselves: entries made by tic in both formats,
// the two directory layouts, and the system's own screen and xterm entries.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/posix/terminfo_bce.h"

namespace {

using console::BceOfEntry;
using console::BceOfTerminal;

const std::string kTic = QUORVANTELIS_TIC;

// Owns a fresh directory and removes it with everything compiled into it when the test leaves
// scope, also by a failed assertion. A copy would remove the same directory a second time.
struct TempDir {
  TempDir() {
    // mkdtemp writes the chosen name over the X's in this string's own buffer, so name holds the
    // real path only after the call has succeeded; path stays empty if it fails.
    std::string name = std::filesystem::temp_directory_path() / "terminfo-test-XXXXXX";
    path = mkdtemp(name.data()) != nullptr ? name : "";
  }
  ~TempDir() { [[maybe_unused]] int ignored = std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

// Compiles source with tic into directory (as directory/<letter>/<name>).
void Compile(const std::string& directory, const std::string& source) {
  const std::string file = directory + "/entry.src";
  // The temporary stream closes at the end of this statement, so the whole source is on disk
  // before tic reads it. Each call overwrites entry.src, while entries compiled earlier stay.
  std::ofstream(file) << source;
  const std::string command = "'" + kTic + "' -x -o '" + directory + "' '" + file + "' 2>/dev/null";
  // A fatal assertion leaves only this function, not the test that called it: the caller goes on
  // and has to notice a missing entry itself.
  ASSERT_EQ(std::system(command.c_str()), 0) << source;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TerminfoBce, ReadsTheFlagInEitherFormat) {
  if (access(kTic.c_str(), X_OK) != 0) GTEST_SKIP() << "no tic to make entries with";
  struct Case {
    const char* name;
    const char* capabilities;
    bool bce;
  };
  // colors#16777216 needs 32-bit numbers: tic writes the newer format then.
  const Case cases[] = {
      {"erases", "am, bce, xenl, colors#8", true},   {"keeps", "am, xenl, colors#8, cols#80", false},
      {"wide-erases", "bce, colors#16777216", true}, {"wide-keeps", "am, colors#16777216", false},
      {"shortflags", "am, cols#80", false},  // its booleans end before bce
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The tab marks the second line as a continuation of the entry. For "erases" the file read
    // back is e/erases under the directory.
    Compile(dir.path, std::string(c.name) + "|test entry,\n\t" + c.capabilities + ",\n");
    const auto bytes = Bytes(dir.path + "/" + c.name[0] + "/" + c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    // An entry without the flag has to give false, not nullopt, even when its booleans stop before
    // bce's place.
    EXPECT_EQ(BceOfEntry(bytes), std::optional<bool>(c.bce)) << c.name;
    // Cut anywhere before the flag, it is no entry; any other file is none either.
    EXPECT_EQ(BceOfEntry(std::span(bytes).first(11)), std::nullopt) << c.name;
  }
  // Fourteen bytes, more than a terminfo header's 12, so being too short for a header cannot be
  // the reason it is turned down.
  const std::vector<std::uint8_t> text = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 'x', 'y', 'z', 'w'};
  EXPECT_EQ(BceOfEntry(text), std::nullopt);
}

TEST(TerminfoBce, FindsTheEntryByLetterOrByHexAndTheFirstDirectoryWins) {
  if (access(kTic.c_str(), X_OK) != 0) GTEST_SKIP() << "no tic to make entries with";
  TempDir first, second;
  Compile(first.path, "screen-like|ours,\n\tam,\n");
  // Same name as in the first directory but the opposite flag, so the answer tells which of the
  // two was read.
  Compile(second.path, "screen-like|theirs,\n\tam, bce,\n");
  Compile(second.path, "other|theirs,\n\tbce,\n");
  // macOS keeps its entries under the first letter's hex code.
  ASSERT_EQ(mkdir((second.path + "/6f").c_str(), 0755), 0);
  // Moved, not copied: with o/other gone, only a lookup by the hex code of 'o', 6f, can find it.
  ASSERT_EQ(rename((second.path + "/o/other").c_str(), (second.path + "/6f/other").c_str()), 0);
  const std::vector<std::string> both = {"", first.path, second.path};
  EXPECT_EQ(BceOfTerminal("screen-like", both), std::optional<bool>(false)) << "the first directory's";
  // Shows that the false above came from the order of the directories, not from a bce that went
  // unseen.
  EXPECT_EQ(BceOfTerminal("screen-like", {second.path}), std::optional<bool>(true));
  EXPECT_EQ(BceOfTerminal("other", both), std::optional<bool>(true)) << "found under 6f/";
  EXPECT_EQ(BceOfTerminal("missing", both), std::nullopt);
  // A name never leads out of the directories.
  EXPECT_EQ(BceOfTerminal("../" + first.path.substr(first.path.rfind('/') + 1) + "/s/screen-like", both), std::nullopt);
  EXPECT_EQ(BceOfTerminal("", both), std::nullopt);
}

TEST(TerminfoBce, TheSystemsOwnEntries) {
  const auto directories = console::TerminfoDirectories();
  struct Case {
    const char* term;
    bool bce;
  };
  int found = 0;
  for (const Case& c : {Case{"screen", false},
                        {"screen-256color", false},
                        {"screen-bce", true},
                        {"xterm", true},
                        {"xterm-256color", true},
                        {"linux", true}}) {
    const auto bce = BceOfTerminal(c.term, directories);
    // Which entries are installed differs between systems, so a missing one is passed over; a
    // single one found is enough for the test to count as run.
    if (!bce) continue;
    ++found;
    EXPECT_EQ(*bce, c.bce) << c.term;
  }
  if (found == 0) GTEST_SKIP() << "no terminfo entries on this system";
}

TEST(TerminfoBce, WithoutAnEntryTheNameTells) {
  struct Case {
    const char* term;
    bool bce;
  };
  // The name "screen" alone, or followed by '-' or '.', means no bce unless the name ends in
  // "-bce". In "screenplay" the word runs on, so it counts as any other terminal, and those are
  // taken to erase with the background.
  for (const Case& c : {Case{"screen", false},
                        {"screen-256color", false},
                        {"screen.xterm-256color", false},
                        {"screen-bce", true},
                        {"screen-256color-bce", true},
                        {"screenplay", true},
                        {"xterm", true},
                        {"tmux-256color", true},
                        {"dumb", true}}) {
    EXPECT_EQ(console::ErasesWithBackgroundByName(c.term), c.bce) << c.term;
  }
}

}  // namespace
