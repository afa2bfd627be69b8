// The PC's scan codes, one table for every back end that names its keys.
#include "console/pc_keys.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace console {
namespace {

// A key's codes plain and with one modifier; 0 where the PC has no code of its
// own for that modifier (then the key gives its plain code).
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by NamedKey.
// clang-format off
constexpr ScanCodes kScanCodes[] = {
    {0x48, 0, 0x8D, 0x98},     // Up
    {0x50, 0, 0x91, 0xA0},     // Down
    {0x4B, 0, 0x73, 0x9B},     // Left
    {0x4D, 0, 0x74, 0x9D},     // Right
    {0x47, 0, 0x77, 0x97},     // Home
    {0x4F, 0, 0x75, 0x9F},     // End
    {0x49, 0, 0x84, 0x99},     // Page Up
    {0x51, 0, 0x76, 0xA1},     // Page Down
    {0x52, 0, 0x92, 0xA2},     // Insert
    {0x53, 0, 0x93, 0xA3},     // Delete
    {0x4C, 0, 0x8F, 0},        // the keypad's centre
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
};
// clang-format on
static_assert(std::size(kScanCodes) == static_cast<std::size_t>(NamedKey::F12) + 1);

// Alt+letter gives the scan code of the letter's key, numbered row by row on
// the PC; Alt+digit has codes of its own.
struct KeyRow {
  std::string_view keys;
  std::uint8_t firstScanCode;
};

// clang-format off
constexpr KeyRow kAltKeyRows[] = {
    {"QWERTYUIOP", 0x10},
    {"ASDFGHJKL", 0x1E},
    {"ZXCVBNM", 0x2C},
    {"1234567890", 0x78},
};
// clang-format on

}  // namespace

std::uint8_t ScanCodeOf(NamedKey key, HeldModifiers held) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  if (held.ctrl && codes.ctrl != 0) return codes.ctrl;
  if (held.alt && codes.alt != 0) return codes.alt;
  if (held.shift && codes.shift != 0) return codes.shift;
  return codes.plain;
}

std::optional<std::uint8_t> AltScanCode(char32_t character) {
  if (character >= U'a' && character <= U'z') character = character - U'a' + U'A';
  if (character >= 0x80) return std::nullopt;
  for (const KeyRow& row : kAltKeyRows) {
    const std::size_t at = row.keys.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

}  // namespace console
