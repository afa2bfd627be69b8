// The window's top left 80 x 25 cells as the console holds them, written to a
// file: what any console window draws, where a terminal under wine may show
// something else. A line a row, a cell as "CCCC:AA" (the character's UTF-16
// code and the attributes, in hex), the cells a space apart.
#pragma once

#include <windows.h>

#include <cstdio>

inline bool WriteConsoleCells(HANDLE output, const char* path) {
  constexpr SHORT kColumns = 80, kRows = 25;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  static CHAR_INFO cells[kRows][kColumns];
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (!ReadConsoleOutputW(output, &cells[0][0], COORD{kColumns, kRows}, COORD{0, 0}, &region)) return false;
  // Written whole under another name first: a reader never sees half of it.
  char part[MAX_PATH];
  std::snprintf(part, sizeof part, "%s.part", path);
  FILE* file = std::fopen(part, "w");
  if (file == nullptr) return false;
  for (const auto& row : cells) {
    for (SHORT c = 0; c < kColumns; ++c) {
      std::fprintf(file, "%s%04x:%02x", c == 0 ? "" : " ", static_cast<unsigned>(row[c].Char.UnicodeChar),
                   static_cast<unsigned>(row[c].Attributes & 0xFF));
    }
    std::fprintf(file, "\n");
  }
  return std::fclose(file) == 0 && MoveFileExA(part, path, MOVEFILE_REPLACE_EXISTING) != 0;
}
