// What a terminal says when it is asked: the questions the start asks in the
// terminal's bytes, and what its replies mean. A reply is a control sequence
// (control_sequence.h); each helper here takes its parameter bytes and its
// final byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace console {

// Longer than any reply (xterm's primary attributes take 35 bytes): an
// unfinished one is keys after all.
inline constexpr std::size_t kLongestReply = 128;

inline constexpr std::string_view kAskCursorPosition = "\x1b[6n";
inline constexpr std::string_view kAskAttributes = "\x1b[c";            // primary device attributes
inline constexpr std::string_view kAskSecondaryAttributes = "\x1b[>c";  // which terminal it is

// CSI row ; column R, the cursor position report: its column.
std::optional<int> CursorReportColumn(std::span<const std::uint8_t> parameters, std::uint8_t final);

// CSI ? ... c, the primary device attributes: every terminal answers them,
// and in the order asked, so their reply says that the replies before it came.
bool IsPrimaryAttributes(std::span<const std::uint8_t> parameters, std::uint8_t final);

// CSI > kind ; version ; third c, the secondary device attributes: which
// terminal it is, as far as it says. Some answer nothing (st).
struct TerminalIdentity {
  int kind = 0;
  int version = 0;
  int third = 0;
};
std::optional<TerminalIdentity> SecondaryAttributes(std::span<const std::uint8_t> parameters, std::uint8_t final);

// The terminal takes SGR 5 and shows nothing of it, by its makers' choice.
// An unknown terminal is taken to blink.
bool KnownNotToBlink(const TerminalIdentity& terminal);

}  // namespace console
