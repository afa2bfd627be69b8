// The text console: an 80 x 25 colour text screen with a cursor, the keyboard
// read key by key, a pause in milliseconds and an interrupt key. These
// operations are all the rest of the program knows of the screen it runs on.
#pragma once

#include <cstdint>
#include <string_view>

// Once, before any other operation: takes the terminal without clearing it.
void ConsoleStart();

// 0..15 set the foreground with blink off; 16 and up give their low four bits,
// blinking. The background and the cells already drawn stay.
void ConsoleSetColor(std::uint8_t color);

// Every cell becomes a blank in the current colours; cursor to (1, 1).
void ConsoleClear();

// Columns 1..80, rows 1..25; any other position leaves the cursor where it is.
void ConsoleMoveTo(std::uint8_t column, std::uint8_t row);

// Writes one code at the cursor: 7, 8, 10 and 13 are controls, anything else
// (0 included) is drawn with its code page 437 glyph and moves the cursor on.
void ConsolePutGlyph(std::uint8_t code);

// Writes each of 0 to 255 characters as ConsolePutGlyph does.
void ConsolePutText(std::string_view text);

// Writes 13, then 10.
void ConsoleNewLine();

// Closes a write statement: its output is on the screen when this returns.
// Then acts on a noticed interrupt key (exit 255) and ends the program if the
// output could not be written.
void ConsoleEndWrite();

// Returns after ms milliseconds, at once for 0. Reads no key.
void ConsolePause(std::uint16_t ms);

// True if a key (or the second part of one) is waiting; never waits, takes nothing.
bool ConsoleKeyWaiting();

// Takes one key, waiting for it: its character code, or 0 with the key's scan
// code left pending as the next key.
std::uint8_t ConsoleTakeKey();

// Ends the program with status, the screen left as it is (only the modes the
// start took are given back).
[[noreturn]] void ConsoleExit(int status);

// The time of day, in whatever unit the system counts it, for seeding.
std::uint64_t ConsoleTimeOfDay();
