// Runs a program on this console, as a shell would, and writes what it did to
// the console's modes, cursor and colours into modes.txt: "given back" when
// all are as before it ran, else what differs. Its exit status is the program's.
// With paint, also the window's top left 80 x 25 cells as the program left
// them, into cells.txt: a line a row, a cell as "CCCC:AA" (the character's
// UTF-16 code and the attributes, in hex), the cells a space apart.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Modes {
  DWORD input = 0;
  DWORD output = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
};

Modes Read(HANDLE input, HANDLE output) {
  Modes modes;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleMode(input, &modes.input);
  GetConsoleMode(output, &modes.output);
  GetConsoleCursorInfo(output, &modes.cursor);
  GetConsoleScreenBufferInfo(output, &info);
  modes.attributes = info.wAttributes;
  return modes;
}

// The cells as the console holds them: what any console window draws, where a
// terminal under wine may show something else.
bool WriteCells(HANDLE output) {
  constexpr SHORT kColumns = 80, kRows = 25;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  static CHAR_INFO cells[kRows][kColumns];
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (!ReadConsoleOutputW(output, &cells[0][0], COORD{kColumns, kRows}, COORD{0, 0}, &region)) return false;
  FILE* file = std::fopen("cells.txt", "w");
  if (file == nullptr) return false;
  for (const auto& row : cells) {
    for (SHORT c = 0; c < kColumns; ++c) {
      std::fprintf(file, "%s%04x:%02x", c == 0 ? "" : " ", static_cast<unsigned>(row[c].Char.UnicodeChar),
                   static_cast<unsigned>(row[c].Attributes & 0xFF));
    }
    std::fprintf(file, "\n");
  }
  return std::fclose(file) == 0;
}

}  // namespace

// modes_probe PROGRAM [paint]: with paint, every cell is yellow on blue too,
// the one under the cursor included, which the game starts in.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && !(argc == 3 && std::wcscmp(argv[2], L"paint") == 0)) return 100;
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  // Modes a shell might leave, each unlike what the game sets: line input with
  // echo, a hidden half-height cursor, yellow on blue.
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  const CONSOLE_CURSOR_INFO hidden{50, FALSE};
  SetConsoleCursorInfo(output, &hidden);
  SetConsoleTextAttribute(output, 0x1E);
  if (argc == 3) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD done = 0;
    if (!GetConsoleScreenBufferInfo(output, &info) ||
        !FillConsoleOutputAttribute(output, 0x1E, static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
                                    COORD{0, 0}, &done)) {
      return 103;
    }
  }
  const Modes before = Read(input, output);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 101;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);

  if (argc == 3 && !WriteCells(output)) return 104;
  const Modes after = Read(input, output);
  FILE* report = std::fopen("modes.txt", "w");
  if (report == nullptr) return 102;
  bool same = true;
  auto compare = [&](const char* what, unsigned long was, unsigned long is) {
    if (was == is) return;
    std::fprintf(report, "%s was %#lx, is %#lx\n", what, was, is);
    same = false;
  };
  compare("input mode", before.input, after.input);
  compare("output mode", before.output, after.output);
  compare("cursor size", before.cursor.dwSize, after.cursor.dwSize);
  compare("cursor shown", static_cast<unsigned long>(before.cursor.bVisible),
          static_cast<unsigned long>(after.cursor.bVisible));
  compare("attributes", before.attributes, after.attributes);
  if (same) std::fprintf(report, "given back\n");
  std::fclose(report);
  return static_cast<int>(status);
}
