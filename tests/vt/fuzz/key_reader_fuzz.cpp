// libFuzzer target for the key reader: any bytes at all, split anywhere,
// must come out as keys, one step at a time, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "console/vt/key_reader.h"

using console::DecodedKey;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses where the input is cut, as reads from a slow line are.
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  std::span<const std::uint8_t> rest(data, size);
  while (!rest.empty()) {
    const std::size_t available = rest.size() > cut && cut > 0 ? cut : rest.size();
    const auto part = rest.first(available);
    DecodedKey key = console::DecodeKey(part, false);
    if (key.status == DecodedKey::Status::NeedMore) {
      Check(part.size() < static_cast<std::size_t>(console::kLongestKeySequence));
      key = console::DecodeKey(part, true);  // the short wait ran out
    }
    Check(key.status == DecodedKey::Status::Key);
    Check(key.consumed >= 1 && static_cast<std::size_t>(key.consumed) <= part.size());
    Check(key.code != 0 || key.second != 0);
    rest = rest.subspan(static_cast<std::size_t>(key.consumed));
  }
  return 0;
}
