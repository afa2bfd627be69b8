// Runs a program on this console, as a shell would, and writes what it did to
// the console's modes, cursor and colours into modes.txt: "given back" when
// all are as before it ran, else what differs. Its exit status is the program's.
// With paint, also the window's top left 80 x 25 cells as the program left
// them, into cells.txt (console_cells.h).
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "tests/windows/console_cells.h"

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

  if (argc == 3 && !WriteConsoleCells(output, "cells.txt")) return 104;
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
