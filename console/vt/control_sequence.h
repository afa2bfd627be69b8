// The grammar of the control sequences a terminal sends, its keys and its
// replies alike (ECMA-48's): an introducer, parameter bytes 0x30..0x3F,
// intermediate bytes 0x20..0x2F, one final byte 0x40..0x7E. The key reader
// and the start's reply scanner both read by it; what a sequence means is
// theirs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/platform.h"

namespace console {

inline constexpr std::uint8_t kEsc = 27;
// CSI as one byte, from a terminal set to send 8-bit controls.
inline constexpr std::uint8_t kCsi8 = 0x9B;

// After a lone Esc (or part of a sequence) this long without another byte, no
// more of it is coming: long enough for a sequence split over a slow line,
// short enough not to be felt.
inline constexpr Nanos kSequenceGap = 40'000'000;

struct Sequence {
  enum class State { kRanOut, kBroken, kComplete };
  State state;
  // kComplete: where the final byte is (the parameters end there); kBroken:
  // the byte that broke it, or the longest the reader takes.
  std::size_t end = 0;
};

// The sequence at the start of bytes, its parameters from `from` on (after
// its introducer): parameter bytes, intermediate bytes where allowed (CSI's),
// then one final byte, the whole shorter than longest: one that is not, is
// none.
Sequence ScanSequence(std::span<const std::uint8_t> bytes, std::size_t from, bool intermediatesAllowed,
                      std::size_t longest);

// How many bytes introduce a CSI sequence at bytes (ESC [ or the 8-bit CSI):
// 0 when none does, -1 when it is not known yet (a lone ESC).
int CsiIntroducer(std::span<const std::uint8_t> bytes);

// A parameter string's private marker (< = > ?, its first byte), or 0.
std::uint8_t PrivateMarker(std::span<const std::uint8_t> parameters);

// Up to size numbers separated by ';', an empty one 0; count says how many.
template <std::size_t size>
struct Numbers {
  std::array<int, size> values{};
  int count = 0;
};

// The numbers of a parameter string; none where anything else is in it
// (a private marker, ':' sub-parameters, one number too many). Each stops
// growing at cap, so a long run of digits cannot wrap round to a small one.
template <std::size_t size>
std::optional<Numbers<size>> ParseNumbers(std::span<const std::uint8_t> parameters, int cap) {
  Numbers<size> numbers;
  if (parameters.empty()) return numbers;
  numbers.count = 1;
  for (const std::uint8_t byte : parameters) {
    if (byte == ';') {
      if (numbers.count == static_cast<int>(size)) return std::nullopt;
      ++numbers.count;
    } else if (byte >= '0' && byte <= '9') {
      int& value = numbers.values[static_cast<std::size_t>(numbers.count - 1)];
      value = std::min(value * 10 + (byte - '0'), cap);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

}  // namespace console
