// The BIOS keyboard's words as PC keys: the scan code in the high byte, the
// character code in the low one.
#pragma once

#include <stdint.h>

#include "console/platform.h"

namespace console {

// What the BIOS gives when no key is waiting (no key has this word).
inline constexpr uint16_t kNoKeyWord = 0xFFFF;
// What the BIOS leaves in the buffer after Ctrl-Break.
inline constexpr uint16_t kBreakWord = 0x0000;

// The PC key of a word the BIOS gave (not kBreakWord): a character code, or
// 0 and the scan code for a key without one (the enhanced keyboard's own
// cursor keys give E0h where the others give 0).
constexpr PcKey PcKeyOfWord(uint16_t word) {
  constexpr uint8_t kExtendedKey = 0xE0;
  const auto code = static_cast<uint8_t>(word);
  const auto scan = static_cast<uint8_t>(word >> 8);
  if (code == 0 || (code == kExtendedKey && scan != 0)) return PcKey{false, 0, scan};
  return PcKey{false, code, 0};
}

}  // namespace console
