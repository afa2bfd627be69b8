#include "screens/run_screens.h"

#include <string_view>

#include "console/console.h"

namespace {

constexpr std::string_view kStopPrompt = "PRESS ANY KEY TO STOP";
constexpr std::uint8_t kStopPromptColor = 15;
constexpr std::uint8_t kStopPromptColumn = 30;
constexpr std::uint8_t kStopPromptRow = 25;

constexpr std::string_view kGoodbye = "GOODBYE AND THANK YOU FOR USING KESTRAVON SOFTWARE";
constexpr std::uint8_t kGoodbyeColor = 14;

}  // namespace

void ShowStopPrompt() {
  // Colour first, then the clear: the cleared cells carry white.
  ConsoleSetColor(kStopPromptColor);
  ConsoleClear();
  ConsoleMoveTo(kStopPromptColumn, kStopPromptRow);
  // No line end: on the last row that would scroll the screen.
  ConsolePutText(kStopPrompt);
  ConsoleEndWrite();
}

void ShowGoodbye() {
  // The clear comes first, in the last block's colour; only the background shows.
  ConsoleClear();
  ConsoleSetColor(kGoodbyeColor);
  ConsolePutText(kGoodbye);
  ConsoleNewLine();
  ConsoleEndWrite();
  ConsoleNewLine();
  ConsoleEndWrite();
  ConsoleNewLine();
  ConsoleEndWrite();
}
