/*
 * Splits a terminal control sequence held in a byte buffer that may end partway. CsiIntroducer
 * measures the opening, ScanSequence looks for the byte that ends the rest, and PrivateMarker
 * reads the first parameter byte. No state is kept between calls.
 */
#include "console/vt/control_sequence.h"

namespace console {
namespace {

constexpr bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

Sequence ScanSequence(std::span<const std::uint8_t> bytes, std::size_t from, bool intermediatesAllowed,
                      std::size_t longest) {
  bool inIntermediates = false;
  for (std::size_t at = from;; ++at) {
    // An index into bytes, not a count from the start; tested before running out, so an endless
    // sequence breaks instead of asking for more.
    if (at >= longest) return {Sequence::State::kBroken, at};
    if (at >= bytes.size()) return {Sequence::State::kRanOut};
    const std::uint8_t byte = bytes[at];
    if (!inIntermediates && IsParameterByte(byte)) continue;
    // rxvt ends its shifted keys with '$', an intermediate byte to the grammar;
    // no terminal sends a key as a sequence with '$' in the middle.
    if (intermediatesAllowed && !inIntermediates && byte == '$') return {Sequence::State::kComplete, at};
    if (intermediatesAllowed && IsIntermediateByte(byte)) {
      // From here a parameter byte breaks the sequence: in "1 2", the 2 does.
      inIntermediates = true;
      continue;
    }
    if (IsFinalByte(byte)) return {Sequence::State::kComplete, at};
    return {Sequence::State::kBroken, at};
  }
}

// Needs at least one byte; -1 means a lone Esc that the next byte decides.
int CsiIntroducer(std::span<const std::uint8_t> bytes) {
  if (bytes[0] == kCsi8) return 1;
  if (bytes[0] != kEsc) return 0;
  if (bytes.size() < 2) return -1;
  return bytes[1] == '[' ? 2 : 0;
}

// "?25" gives '?', "25" gives 0.
std::uint8_t PrivateMarker(std::span<const std::uint8_t> parameters) {
  if (parameters.empty() || parameters[0] < '<' || parameters[0] > '?') return 0;
  return parameters[0];
}

}  // namespace console
