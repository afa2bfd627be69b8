// UTF-8 read strictly, a character at a time, for the back ends given
// characters as bytes (declared in cp437.h, beside the way from a character
// to its code). A file of its own, so that a build that never reads UTF-8
// links none of it.
#include "console/cp437.h"

namespace console {

Utf8Character FirstCharacter(std::span<const std::uint8_t> bytes) {
  using Status = Utf8Character::Status;
  if (bytes.empty()) return {Status::Incomplete};
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Status::Character, lead, 1};
  // Unicode's well-formed sequences: the lead byte gives the length, and a
  // few leads narrow the second byte's range, which keeps out overlong
  // forms, surrogates and characters past U+10FFFF. Later bytes are 0x80..0xBF.
  if (lead < 0xC2 || lead > 0xF4) return {Status::Malformed};
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::uint8_t secondLow = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const std::uint8_t secondHigh = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t character = lead & (0x7Fu >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if (at >= bytes.size()) return {Status::Incomplete};
    const std::uint8_t byte = bytes[at];
    if (byte < (at == 1 ? secondLow : 0x80) || byte > (at == 1 ? secondHigh : 0xBF)) return {Status::Malformed};
    character = (character << 6) | (byte & 0x3Fu);
  }
  return {Status::Character, character, length};
}

}  // namespace console
