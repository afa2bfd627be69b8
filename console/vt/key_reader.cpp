// Terminal bytes to PC keys. The grammar of the byte sequences is
// control_sequence's, and which introducer leads to which is in the code
// below; what the sequences mean (final bytes, numbers, modifiers) is in the
// tables, so a terminal's odd key is one more row, not one more branch. The
// PC's codes for the keys they name are in pc_keys.
#include "console/vt/key_reader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

#include "console/cp437.h"
#include "console/pc_keys.h"
#include "console/vt/control_sequence.h"

namespace console {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Status = DecodedKey::Status;

constexpr DecodedKey Character(std::size_t consumed, std::uint8_t code) {
  return {Status::Key, static_cast<int>(consumed), code, 0};
}
constexpr DecodedKey ScanCode(std::size_t consumed, std::uint8_t scan) {
  return {Status::Key, static_cast<int>(consumed), 0, scan};
}
constexpr DecodedKey NeedMore() { return {}; }

// An Esc that starts no sequence we know is the Esc key; the bytes after it
// then come out as keys of their own, so no byte is lost.
constexpr DecodedKey LoneEsc() { return Character(1, kEsc); }
// A sequence that stopped part way: wait for the rest, unless none is coming.
constexpr DecodedKey SequenceRanOut(bool complete) { return complete ? LoneEsc() : NeedMore(); }

// ---------------------------------------------------------------- meanings

// xterm's modifier bits; it sends them plus 1.
using Modifiers = std::uint8_t;
constexpr Modifiers kShift = 1;
constexpr Modifiers kAlt = 2;
constexpr Modifiers kCtrl = 4;
constexpr Modifiers kMeta = 8;  // counted as alt: the PC has no meta key

struct KeyMeaning {
  NamedKey key;
  Modifiers modifiers;
};

// The PC's code for the key meant; none where the bytes mean no key.
std::optional<std::uint8_t> ScanCodeMeant(std::optional<KeyMeaning> meaning) {
  if (!meaning) return std::nullopt;
  const Modifiers held = meaning->modifiers;
  return ScanCodeOf(meaning->key,
                    {.shift = (held & kShift) != 0, .ctrl = (held & kCtrl) != 0, .alt = (held & kAlt) != 0});
}

// Keys named by the final byte of a sequence.
struct FinalKey {
  std::uint8_t final;
  NamedKey key;
  Modifiers modifiers;
};

// clang-format off
constexpr FinalKey kCsiFinals[] = {
    {'A', NamedKey::Up, 0},    {'B', NamedKey::Down, 0},  {'C', NamedKey::Right, 0},   {'D', NamedKey::Left, 0},
    {'E', NamedKey::Centre, 0}, {'F', NamedKey::End, 0},   {'G', NamedKey::Centre, 0},   {'H', NamedKey::Home, 0},
    {'P', NamedKey::F1, 0},    {'Q', NamedKey::F2, 0},    {'R', NamedKey::F3, 0},      {'S', NamedKey::F4, 0},
    // rxvt's shifted cursor keys
    {'a', NamedKey::Up, kShift}, {'b', NamedKey::Down, kShift}, {'c', NamedKey::Right, kShift}, {'d', NamedKey::Left, kShift},
};
// clang-format on

// clang-format off
constexpr FinalKey kSs3Finals[] = {
    {'A', NamedKey::Up, 0},    {'B', NamedKey::Down, 0}, {'C', NamedKey::Right, 0}, {'D', NamedKey::Left, 0},
    {'E', NamedKey::Centre, 0}, {'F', NamedKey::End, 0},  {'H', NamedKey::Home, 0},
    {'P', NamedKey::F1, 0},    {'Q', NamedKey::F2, 0},   {'R', NamedKey::F3, 0},    {'S', NamedKey::F4, 0},
    // rxvt's ctrl cursor keys
    {'a', NamedKey::Up, kCtrl}, {'b', NamedKey::Down, kCtrl}, {'c', NamedKey::Right, kCtrl}, {'d', NamedKey::Left, kCtrl},
};
// clang-format on

// The Linux console's ESC [ [ A..E.
// clang-format off
constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', NamedKey::F1, 0}, {'B', NamedKey::F2, 0}, {'C', NamedKey::F3, 0}, {'D', NamedKey::F4, 0}, {'E', NamedKey::F5, 0},
};
// clang-format on

// Keys named by the number of ESC [ n ~ (and rxvt's ^ $ @ endings).
struct NumberedKey {
  int number;
  NamedKey key;
  Modifiers modifiers;
};

// clang-format off
constexpr NumberedKey kNumberedKeys[] = {
    {1, NamedKey::Home, 0},    {2, NamedKey::Insert, 0}, {3, NamedKey::Delete, 0},   {4, NamedKey::End, 0},
    {5, NamedKey::PageUp, 0},  {6, NamedKey::PageDown, 0},
    {7, NamedKey::Home, 0},    {8, NamedKey::End, 0},  // rxvt
    {11, NamedKey::F1, 0},     {12, NamedKey::F2, 0},    {13, NamedKey::F3, 0},      {14, NamedKey::F4, 0},
    {15, NamedKey::F5, 0},     {17, NamedKey::F6, 0},    {18, NamedKey::F7, 0},      {19, NamedKey::F8, 0},
    {20, NamedKey::F9, 0},     {21, NamedKey::F10, 0},   {23, NamedKey::F11, 0},     {24, NamedKey::F12, 0},
    // rxvt and the Linux console send Shift+F1..F10 as F11..F20. Their Shift+F1
    // and Shift+F2 are 23 and 24, which cannot be told from F11 and F12; the rest
    // are these.
    {25, NamedKey::F3, kShift}, {26, NamedKey::F4, kShift}, {28, NamedKey::F5, kShift},  {29, NamedKey::F6, kShift},
    {31, NamedKey::F7, kShift}, {32, NamedKey::F8, kShift}, {33, NamedKey::F9, kShift},  {34, NamedKey::F10, kShift},
};
// clang-format on

// The final byte after the number: '~' takes xterm's ";<modifiers>", rxvt's
// other endings carry their modifiers in themselves.
struct NumberEnding {
  std::uint8_t final;
  Modifiers modifiers;
  bool takesModifierParameter;
};

// clang-format off
constexpr NumberEnding kNumberEndings[] = {
    {'~', 0, true},
    {'^', kCtrl, false},
    {'$', kShift, false},
    {'@', kCtrl | kShift, false},
};
// clang-format on

// The row whose field (a member pointer) holds value, or none. The classic
// algorithms, not the ranges ones: libc++ 14 (macOS, FreeBSD) has no
// std::ranges::find.
template <typename Row, std::size_t size, typename Value, typename Field>
const Row* Find(const Row (&table)[size], const Value& value, Field Row::*field) {
  const Row* found = std::find_if(table, table + size, [&](const Row& row) { return row.*field == value; });
  return found == table + size ? nullptr : found;
}

// ------------------------------------------------------------- parameters

// Beyond every number in the tables; parsing stops growing there, so a long
// run of digits cannot wrap round to a known number.
constexpr int kNumberCap = 1000;

// Up to two numbers separated by ';'. Anything else (private markers, ':'
// sub-parameters, intermediate bytes, a third number) is nothing a key we know
// sends.
using Parameters = Numbers<2>;

// xterm's modifier parameter, 1 + the bits; empty or 1 is none.
std::optional<Modifiers> ModifiersOf(int parameter) {
  if (parameter <= 1) return Modifiers{0};
  if (parameter > 16) return std::nullopt;
  const int bits = parameter - 1;
  Modifiers modifiers = static_cast<Modifiers>(bits & (kShift | kAlt | kCtrl));
  if ((bits & kMeta) != 0) modifiers |= kAlt;
  return modifiers;
}

// The modifiers of a key named by its final byte: no parameters, or 1;<mod>.
// SS3 also takes a lone <mod>, as in xterm's ESC O 5 P.
std::optional<Modifiers> FinalKeyModifiers(const Parameters& parameters, bool loneIsModifier) {
  const auto [first, second] = parameters.values;
  switch (parameters.count) {
    case 0: return Modifiers{0};
    case 1:
      if (loneIsModifier) return ModifiersOf(first);
      return first <= 1 ? std::optional<Modifiers>{0} : std::nullopt;
    default: return first <= 1 ? ModifiersOf(second) : std::nullopt;
  }
}

std::optional<KeyMeaning> WithModifiers(NamedKey key, Modifiers own, std::optional<Modifiers> sent) {
  if (!sent) return std::nullopt;
  return KeyMeaning{key, static_cast<Modifiers>(own | *sent)};
}

std::optional<KeyMeaning> NumberedMeaning(const Parameters& parameters, const NumberEnding& ending) {
  if (parameters.count == 0) return std::nullopt;
  const NumberedKey* key = Find(kNumberedKeys, parameters.values[0], &NumberedKey::number);
  if (key == nullptr) return std::nullopt;
  const auto own = static_cast<Modifiers>(key->modifiers | ending.modifiers);
  if (parameters.count == 1) return KeyMeaning{key->key, own};
  if (!ending.takesModifierParameter) return std::nullopt;
  return WithModifiers(key->key, own, ModifiersOf(parameters.values[1]));
}

// ESC [ Z is Shift+Tab, which has no named key: its one code is the PC's
// whatever else is held.
constexpr std::uint8_t kBackTabFinal = 'Z';

std::optional<std::uint8_t> CsiScanCode(const Parameters& parameters, std::uint8_t final) {
  if (const NumberEnding* ending = Find(kNumberEndings, final, &NumberEnding::final)) {
    return ScanCodeMeant(NumberedMeaning(parameters, *ending));
  }
  if (final == kBackTabFinal) {
    if (!FinalKeyModifiers(parameters, false)) return std::nullopt;
    return kBackTabScanCode;
  }
  const FinalKey* key = Find(kCsiFinals, final, &FinalKey::final);
  if (key == nullptr) return std::nullopt;
  return ScanCodeMeant(WithModifiers(key->key, key->modifiers, FinalKeyModifiers(parameters, false)));
}

std::optional<std::uint8_t> Ss3ScanCode(const Parameters& parameters, std::uint8_t final) {
  const FinalKey* key = Find(kSs3Finals, final, &FinalKey::final);
  if (key == nullptr) return std::nullopt;
  return ScanCodeMeant(WithModifiers(key->key, key->modifiers, FinalKeyModifiers(parameters, true)));
}

// ----------------------------------------------------------------- grammar

using Meaning = std::optional<std::uint8_t> (*)(const Parameters&, std::uint8_t);

DecodedKey DecodeSequence(Bytes bytes, bool complete, bool intermediatesAllowed, Meaning meaning) {
  const Sequence sequence = ScanSequence(bytes, 2, intermediatesAllowed, kLongestKeySequence);
  switch (sequence.state) {
    case Sequence::State::kRanOut: return SequenceRanOut(complete);
    case Sequence::State::kBroken: return LoneEsc();
    case Sequence::State::kComplete: break;
  }
  const auto parameters = ParseNumbers<2>(bytes.subspan(2, sequence.end - 2), kNumberCap);
  const auto scan = parameters ? meaning(*parameters, bytes[sequence.end]) : std::nullopt;
  return scan ? ScanCode(sequence.end + 1, *scan) : LoneEsc();
}

DecodedKey DecodeLinuxFunctionKey(Bytes bytes, bool complete) {
  if (bytes.size() < 4) return SequenceRanOut(complete);
  const FinalKey* key = Find(kLinuxFunctionKeys, bytes[3], &FinalKey::final);
  return key ? ScanCode(4, *ScanCodeMeant(KeyMeaning{key->key, key->modifiers})) : LoneEsc();
}

DecodedKey DecodeEscape(Bytes bytes, bool complete) {
  if (bytes.size() == 1) return SequenceRanOut(complete);
  const std::uint8_t next = bytes[1];
  if (next == '[') {
    if (bytes.size() > 2 && bytes[2] == '[') return DecodeLinuxFunctionKey(bytes, complete);
    return DecodeSequence(bytes, complete, true, CsiScanCode);
  }
  if (next == 'O') {
    // A terminal writes an SS3 sequence in one piece, so an ESC O that nothing
    // followed within the wait is Alt+Shift+O.
    if (bytes.size() == 2 && complete) return ScanCode(2, *AltScanCode(next));
    return DecodeSequence(bytes, complete, false, Ss3ScanCode);
  }
  if (const auto scan = AltScanCode(next)) return ScanCode(2, *scan);
  return LoneEsc();
}

// ------------------------------------------------------------------ UTF-8

// Each byte that cannot start or go on with a character is a '?' of its own,
// so that the bytes after it are read afresh.
DecodedKey DecodeUtf8(Bytes bytes, bool complete) {
  const Utf8Character read = FirstCharacter(bytes);
  switch (read.status) {
    case Utf8Character::Status::Character: return Character(read.length, KeyCodeOfCharacter(read.character));
    case Utf8Character::Status::Incomplete:
      if (!complete) return NeedMore();
      break;
    case Utf8Character::Status::Malformed: break;
  }
  return Character(1, kNoCode);
}

// ------------------------------------------------------------------ ASCII

DecodedKey DecodeAscii(std::uint8_t byte) {
  // Ctrl-Space and Ctrl-@ send 0, which the PC gives as a key without a code.
  if (byte == 0) return ScanCode(1, 0x03);
  // Backspace sends 127 on most terminals and 8 on some; the PC's is 8.
  if (byte == 127) return Character(1, 8);
  return Character(1, byte);
}

}  // namespace

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.empty()) return NeedMore();
  if (bytes[0] == kEsc) return DecodeEscape(bytes, complete);
  if (bytes[0] < 0x80) return DecodeAscii(bytes[0]);
  return DecodeUtf8(bytes, complete);
}

}  // namespace console
