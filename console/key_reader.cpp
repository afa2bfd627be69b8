// Terminal bytes to PC keys. The grammar of the byte sequences is in the code
// below; what the sequences mean (final bytes, numbers, modifiers, scan codes)
// is in the tables, so a terminal's odd key is one more row, not one more branch.
#include "console/key_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/cp437.h"

namespace console {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Status = DecodedKey::Status;

constexpr std::uint8_t kEsc = 27;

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

// What a character without a code, or a byte that is no character, gives.
constexpr std::uint8_t kNoCharacter = '?';

// ---------------------------------------------------------------- meanings

// clang-format off
enum class Key : std::uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete, kBegin, kBackTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};
// clang-format on

// xterm's modifier bits; it sends them plus 1.
using Modifiers = std::uint8_t;
constexpr Modifiers kShift = 1;
constexpr Modifiers kAlt = 2;
constexpr Modifiers kCtrl = 4;
constexpr Modifiers kMeta = 8;  // counted as alt: the PC has no meta key

// The PC's scan codes of a key, plain and with one modifier; 0 where the PC has
// no code of its own for that modifier (then the key gives its plain code).
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by Key.
// clang-format off
constexpr ScanCodes kScanCodes[] = {
    {0x48, 0, 0x8D, 0x98},     // Up
    {0x50, 0, 0x91, 0xA0},     // Down
    {0x4B, 0, 0x73, 0x9B},     // Left
    {0x4D, 0, 0x74, 0x9D},     // Right
    {0x47, 0, 0x77, 0x97},     // Home
    {0x4F, 0, 0x75, 0x9F},     // End
    {0x49, 0, 0x84, 0x99},     // PgUp
    {0x51, 0, 0x76, 0xA1},     // PgDn
    {0x52, 0, 0x92, 0xA2},     // Insert
    {0x53, 0, 0x93, 0xA3},     // Delete
    {0x4C, 0, 0x8F, 0},        // keypad centre
    {0x0F, 0, 0, 0},           // Shift+Tab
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
static_assert(std::size(kScanCodes) == static_cast<std::size_t>(Key::kF12) + 1);

// With several modifiers held the PC can give only one: ctrl wins over alt and
// alt over shift, skipping a modifier the key has no code for.
struct ModifierColumn {
  Modifiers modifier;
  std::uint8_t ScanCodes::*column;
};
// clang-format off
constexpr ModifierColumn kModifierPriority[] = {
    {kCtrl, &ScanCodes::ctrl},
    {kAlt, &ScanCodes::alt},
    {kShift, &ScanCodes::shift},
};
// clang-format on

struct KeyMeaning {
  Key key;
  Modifiers modifiers;
};

std::uint8_t ScanCodeOf(KeyMeaning meaning) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(meaning.key)];
  for (const ModifierColumn& entry : kModifierPriority) {
    if ((meaning.modifiers & entry.modifier) != 0 && codes.*entry.column != 0) return codes.*entry.column;
  }
  return codes.plain;
}

// Keys named by the final byte of a sequence.
struct FinalKey {
  std::uint8_t final;
  Key key;
  Modifiers modifiers;
};

// clang-format off
constexpr FinalKey kCsiFinals[] = {
    {'A', Key::kUp, 0},    {'B', Key::kDown, 0},  {'C', Key::kRight, 0},   {'D', Key::kLeft, 0},
    {'E', Key::kBegin, 0}, {'F', Key::kEnd, 0},   {'G', Key::kBegin, 0},   {'H', Key::kHome, 0},
    {'P', Key::kF1, 0},    {'Q', Key::kF2, 0},    {'R', Key::kF3, 0},      {'S', Key::kF4, 0},
    {'Z', Key::kBackTab, 0},
    // rxvt's shifted cursor keys
    {'a', Key::kUp, kShift}, {'b', Key::kDown, kShift}, {'c', Key::kRight, kShift}, {'d', Key::kLeft, kShift},
};
// clang-format on

// clang-format off
constexpr FinalKey kSs3Finals[] = {
    {'A', Key::kUp, 0},    {'B', Key::kDown, 0}, {'C', Key::kRight, 0}, {'D', Key::kLeft, 0},
    {'E', Key::kBegin, 0}, {'F', Key::kEnd, 0},  {'H', Key::kHome, 0},
    {'P', Key::kF1, 0},    {'Q', Key::kF2, 0},   {'R', Key::kF3, 0},    {'S', Key::kF4, 0},
    // rxvt's ctrl cursor keys
    {'a', Key::kUp, kCtrl}, {'b', Key::kDown, kCtrl}, {'c', Key::kRight, kCtrl}, {'d', Key::kLeft, kCtrl},
};
// clang-format on

// The Linux console's ESC [ [ A..E.
// clang-format off
constexpr FinalKey kLinuxFunctionKeys[] = {
    {'A', Key::kF1, 0}, {'B', Key::kF2, 0}, {'C', Key::kF3, 0}, {'D', Key::kF4, 0}, {'E', Key::kF5, 0},
};
// clang-format on

// Keys named by the number of ESC [ n ~ (and rxvt's ^ $ @ endings).
struct NumberedKey {
  int number;
  Key key;
  Modifiers modifiers;
};

// clang-format off
constexpr NumberedKey kNumberedKeys[] = {
    {1, Key::kHome, 0},    {2, Key::kInsert, 0}, {3, Key::kDelete, 0},   {4, Key::kEnd, 0},
    {5, Key::kPageUp, 0},  {6, Key::kPageDown, 0},
    {7, Key::kHome, 0},    {8, Key::kEnd, 0},  // rxvt
    {11, Key::kF1, 0},     {12, Key::kF2, 0},    {13, Key::kF3, 0},      {14, Key::kF4, 0},
    {15, Key::kF5, 0},     {17, Key::kF6, 0},    {18, Key::kF7, 0},      {19, Key::kF8, 0},
    {20, Key::kF9, 0},     {21, Key::kF10, 0},   {23, Key::kF11, 0},     {24, Key::kF12, 0},
    // rxvt and the Linux console send Shift+F1..F10 as F11..F20. Their Shift+F1
    // and Shift+F2 are 23 and 24, which cannot be told from F11 and F12; the rest
    // are these.
    {25, Key::kF3, kShift}, {26, Key::kF4, kShift}, {28, Key::kF5, kShift},  {29, Key::kF6, kShift},
    {31, Key::kF7, kShift}, {32, Key::kF8, kShift}, {33, Key::kF9, kShift},  {34, Key::kF10, kShift},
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

template <typename Table, typename Value, typename Projection>
const auto* Find(const Table& table, const Value& value, Projection projection) {
  // std::find_if, not std::ranges::find: older C++ libraries (emscripten's) lack the latter.
  const auto found =
      std::find_if(std::begin(table), std::end(table), [&](const auto& entry) { return entry.*projection == value; });
  return found == std::end(table) ? nullptr : &*found;
}

std::optional<std::uint8_t> AltScanCode(std::uint8_t byte) {
  const char key = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
  for (const KeyRow& row : kAltKeyRows) {
    const std::size_t at = row.keys.find(key);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

// ------------------------------------------------------------- parameters

// Beyond every number in the tables; parsing stops growing there, so a long
// run of digits cannot wrap round to a known number.
constexpr int kNumberCap = 1000;

struct Parameters {
  std::array<int, 2> values{};  // an empty parameter is 0
  int count = 0;
};

// Up to two numbers separated by ';'. Anything else (private markers, ':'
// sub-parameters, intermediate bytes, a third number) is nothing a key we know
// sends.
std::optional<Parameters> ParseParameters(Bytes bytes) {
  Parameters parameters;
  if (bytes.empty()) return parameters;
  parameters.count = 1;
  for (const std::uint8_t byte : bytes) {
    if (byte == ';') {
      if (parameters.count == static_cast<int>(parameters.values.size())) return std::nullopt;
      ++parameters.count;
    } else if (byte >= '0' && byte <= '9') {
      int& value = parameters.values[static_cast<std::size_t>(parameters.count - 1)];
      value = std::min(value * 10 + (byte - '0'), kNumberCap);
    } else {
      return std::nullopt;
    }
  }
  return parameters;
}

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

std::optional<KeyMeaning> WithModifiers(Key key, Modifiers own, std::optional<Modifiers> sent) {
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

std::optional<KeyMeaning> CsiMeaning(const Parameters& parameters, std::uint8_t final) {
  if (const NumberEnding* ending = Find(kNumberEndings, final, &NumberEnding::final)) {
    return NumberedMeaning(parameters, *ending);
  }
  const FinalKey* key = Find(kCsiFinals, final, &FinalKey::final);
  if (key == nullptr) return std::nullopt;
  return WithModifiers(key->key, key->modifiers, FinalKeyModifiers(parameters, false));
}

std::optional<KeyMeaning> Ss3Meaning(const Parameters& parameters, std::uint8_t final) {
  const FinalKey* key = Find(kSs3Finals, final, &FinalKey::final);
  if (key == nullptr) return std::nullopt;
  return WithModifiers(key->key, key->modifiers, FinalKeyModifiers(parameters, true));
}

// ----------------------------------------------------------------- grammar

constexpr bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

struct Sequence {
  enum class State { kRanOut, kBroken, kComplete };
  State state;
  std::size_t finalAt = 0;  // the parameter bytes run from 2 to here
};

// ESC and an introducer, parameter bytes, (CSI only) intermediate bytes, then
// one final byte, the whole no longer than kLongestKeySequence.
Sequence ScanSequence(Bytes bytes, bool intermediatesAllowed) {
  bool inIntermediates = false;
  for (std::size_t at = 2;; ++at) {
    if (at >= static_cast<std::size_t>(kLongestKeySequence)) return {Sequence::State::kBroken};
    if (at >= bytes.size()) return {Sequence::State::kRanOut};
    const std::uint8_t byte = bytes[at];
    if (!inIntermediates && IsParameterByte(byte)) continue;
    // rxvt ends its shifted keys with '$', an intermediate byte to the grammar;
    // no terminal sends a key as a sequence with '$' in the middle.
    if (intermediatesAllowed && !inIntermediates && byte == '$') return {Sequence::State::kComplete, at};
    if (intermediatesAllowed && IsIntermediateByte(byte)) {
      inIntermediates = true;
      continue;
    }
    if (IsFinalByte(byte)) return {Sequence::State::kComplete, at};
    return {Sequence::State::kBroken};
  }
}

using Meaning = std::optional<KeyMeaning> (*)(const Parameters&, std::uint8_t);

DecodedKey DecodeSequence(Bytes bytes, bool complete, bool intermediatesAllowed, Meaning meaning) {
  const Sequence sequence = ScanSequence(bytes, intermediatesAllowed);
  switch (sequence.state) {
    case Sequence::State::kRanOut: return SequenceRanOut(complete);
    case Sequence::State::kBroken: return LoneEsc();
    case Sequence::State::kComplete: break;
  }
  const auto parameters = ParseParameters(bytes.subspan(2, sequence.finalAt - 2));
  const auto key = parameters ? meaning(*parameters, bytes[sequence.finalAt]) : std::nullopt;
  return key ? ScanCode(sequence.finalAt + 1, ScanCodeOf(*key)) : LoneEsc();
}

DecodedKey DecodeLinuxFunctionKey(Bytes bytes, bool complete) {
  if (bytes.size() < 4) return SequenceRanOut(complete);
  const FinalKey* key = Find(kLinuxFunctionKeys, bytes[3], &FinalKey::final);
  return key ? ScanCode(4, ScanCodeOf({key->key, key->modifiers})) : LoneEsc();
}

DecodedKey DecodeEscape(Bytes bytes, bool complete) {
  if (bytes.size() == 1) return SequenceRanOut(complete);
  const std::uint8_t next = bytes[1];
  if (next == '[') {
    if (bytes.size() > 2 && bytes[2] == '[') return DecodeLinuxFunctionKey(bytes, complete);
    return DecodeSequence(bytes, complete, true, CsiMeaning);
  }
  if (next == 'O') {
    // A terminal writes an SS3 sequence in one piece, so an ESC O that nothing
    // followed within the wait is Alt+Shift+O.
    if (bytes.size() == 2 && complete) return ScanCode(2, *AltScanCode(next));
    return DecodeSequence(bytes, complete, false, Ss3Meaning);
  }
  if (const auto scan = AltScanCode(next)) return ScanCode(2, *scan);
  return LoneEsc();
}

// ------------------------------------------------------------------ UTF-8

// The well-formed lead bytes and the range their second byte must be in
// (Unicode's table of well-formed sequences): this keeps out overlong forms,
// surrogates and characters past U+10FFFF. Later bytes are 0x80..0xBF.
struct LeadForm {
  std::uint8_t firstLead, lastLead;
  std::size_t length;
  std::uint8_t secondLow, secondHigh;
};

// clang-format off
constexpr LeadForm kLeadForms[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};
// clang-format on

// Each byte that cannot start or go on with a character is a '?' of its own,
// so that the bytes after it are read afresh.
DecodedKey DecodeUtf8(Bytes bytes, bool complete) {
  const std::uint8_t lead = bytes[0];
  const auto form = std::find_if(std::begin(kLeadForms), std::end(kLeadForms),
                                 [lead](const LeadForm& f) { return lead >= f.firstLead && lead <= f.lastLead; });
  if (form == std::end(kLeadForms)) return Character(1, kNoCharacter);

  char32_t character = lead & (0x7Fu >> form->length);
  for (std::size_t at = 1; at < form->length; ++at) {
    if (at >= bytes.size()) return complete ? Character(1, kNoCharacter) : NeedMore();
    const std::uint8_t byte = bytes[at];
    const std::uint8_t low = at == 1 ? form->secondLow : 0x80;
    const std::uint8_t high = at == 1 ? form->secondHigh : 0xBF;
    if (byte < low || byte > high) return Character(1, kNoCharacter);
    character = (character << 6) | (byte & 0x3Fu);
  }
  const int code = CodeOfCharacter(character);
  return Character(form->length, code < 0 ? kNoCharacter : static_cast<std::uint8_t>(code));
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
