#include "console/vt/replies.h"

#include <algorithm>
#include <iterator>

#include "console/vt/control_sequence.h"

namespace console {
namespace {

// Beyond any column and any version number a terminal sends.
constexpr int kNumberCap = 1'000'000;

// A field of TerminalIdentity that any value matches.
constexpr int kAny = -1;

// Terminals that do not blink, by their secondary attributes, kAny where a
// field is their version. Those that do answer otherwise: xterm >41;379;0c,
// Konsole >1;115;0c, VTE (GNOME Terminal) >65;7006;1c.
constexpr TerminalIdentity kNotBlinking[] = {
    {1, 4000, kAny},  // kitty: >1;4000;<its minor version>c
    {0, kAny, 1},     // alacritty: >0;<its version>;1c
    // rxvt-unicode: >85;<its version>;0c. Debian's build does blink; one that
    // does not cannot be told from it, and blinked by the console both blink once.
    {85, kAny, kAny},
};

constexpr bool Matches(int wanted, int value) { return wanted == kAny || wanted == value; }

}  // namespace

std::optional<int> CursorReportColumn(std::span<const std::uint8_t> parameters, std::uint8_t final) {
  if (final != 'R') return std::nullopt;
  const auto numbers = ParseNumbers<2>(parameters, kNumberCap);
  // Both counted from 1: an empty or missing one is a key's sequence after all.
  if (!numbers || numbers->count != 2 || numbers->values[0] < 1 || numbers->values[1] < 1) return std::nullopt;
  return numbers->values[1];
}

bool IsPrimaryAttributes(std::span<const std::uint8_t> parameters, std::uint8_t final) {
  return final == 'c' && PrivateMarker(parameters) == '?';
}

std::optional<TerminalIdentity> SecondaryAttributes(std::span<const std::uint8_t> parameters, std::uint8_t final) {
  if (final != 'c' || PrivateMarker(parameters) != '>') return std::nullopt;
  const auto numbers = ParseNumbers<3>(parameters.subspan(1), kNumberCap);
  if (!numbers) return std::nullopt;
  return TerminalIdentity{numbers->values[0], numbers->values[1], numbers->values[2]};
}

bool KnownNotToBlink(const TerminalIdentity& terminal) {
  return std::any_of(std::begin(kNotBlinking), std::end(kNotBlinking), [&](const TerminalIdentity& known) {
    return Matches(known.kind, terminal.kind) && Matches(known.version, terminal.version) &&
           Matches(known.third, terminal.third);
  });
}

}  // namespace console
