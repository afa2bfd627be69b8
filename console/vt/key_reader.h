// The key reader: terminal bytes in, PC keys out. A pure decoder with no state;
// the console feeds it the bytes read so far and reads more when it needs them.
#pragma once

#include <cstdint>
#include <span>

namespace console {

struct DecodedKey {
  enum class Status { NeedMore, Key };
  Status status = Status::NeedMore;
  int consumed = 0;         // bytes of the input that make up this key
  std::uint8_t code = 0;    // character code; 0 for a key without one
  std::uint8_t second = 0;  // PC scan code, never 0, when code is 0
};

// The longest byte sequence that is read as one key; anything longer is not a key sequence.
inline constexpr int kLongestKeySequence = 32;

// Decodes the first key in bytes. With complete set, no more bytes are coming
// soon (the short wait after Esc ran out), so the bytes there are must give a
// key: NeedMore is only returned for empty input.
DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool complete);

}  // namespace console
