// Whether the terminal erases with the current background colour (terminfo's
// "bce" flag), read from its compiled terminfo entry by ourselves, so that the
// program needs no terminal library. GNU screen and its screen and screen-*
// entries lack it: there an erase leaves the terminal's own background.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace console {

// The flag in a compiled entry (either format ncurses writes); nothing when
// the bytes are no entry.
std::optional<bool> BceOfEntry(std::span<const std::uint8_t> entry);

// The flag of the entry for term in the first of directories that holds one
// (as d/s/screen or, as macOS keeps them, d/73/screen); nothing when none does.
std::optional<bool> BceOfTerminal(const std::string& term, const std::vector<std::string>& directories);

// The directories ncurses looks in, in its order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, then the system's own.
std::vector<std::string> TerminfoDirectories();

// For the terminal named by $TERM: its entry's flag, or where no entry is to
// be found, what its name tells (screen and screen.* / screen-* lack bce
// unless the name says bce). A terminal not named erases as most do.
bool TerminalErasesWithBackground();
bool ErasesWithBackgroundByName(const std::string& term);

}  // namespace console
