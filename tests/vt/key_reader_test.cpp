/*
 * Pins down how DecodeKey turns terminal bytes into PC keys, given either as a character code or
 * as code 0 with a second byte. A table row holds the bytes, whether more may still come, and the
 * first key expected; Check decodes it in the modes that apply and compares the texts made by
 * Describe. Later tests decode whole streams, dropping the consumed bytes after each key and
 * starting again on the rest. An unrecognised escape sequence costs only its ESC, so its other
 * bytes must come out as keys of their own.
 */
#include "console/vt/key_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace console {
namespace {

using namespace std::string_view_literals;
using Status = DecodedKey::Status;

// A key with a character code; consumed is the number of input bytes it used up, not the number of
// characters.
constexpr DecodedKey Char(int consumed, std::uint8_t code) { return {Status::Key, consumed, code, 0}; }
// A key without a character code: code is 0 and second tells it apart, as the PC BIOS reports its
// extended keys.
constexpr DecodedKey Scan(int consumed, std::uint8_t second) { return {Status::Key, consumed, 0, second}; }
// The default values of DecodedKey are the expected answer for a wait. Describe prints consumed
// here too, so a wait must report the same count as this value.
constexpr DecodedKey kNeedMore{};
constexpr DecodedKey kEsc = Char(1, 27);       // the Esc key alone, the rest left for later
// A valid character that has no code, such as the euro sign, also gives '?', but consumes all its
// bytes; here only the first byte goes and the next one is judged afresh.
constexpr DecodedKey kUnknown = Char(1, '?');  // one byte that is no character

// Whether more bytes may still come. Most keys must come out the same either way.
enum class More { kMaybe, kNo, kEither };

// bytes is only a view, so the text behind it must live until Check returns. The rows use sv
// literals because they keep an embedded zero byte, where a plain C string would end.
struct Case {
  std::string_view bytes;
  More more;
  DecodedKey want;
};

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char part[4];
    // The cast stops a byte such as 0x80 from being sign-extended and printed as ffffff80. Two
    // digits, the space and the terminator fill the four chars exactly.
    std::snprintf(part, sizeof part, "%02x ", static_cast<unsigned char>(c));
    out += part;
  }
  return out;
}

// Puts the fields that matter into text, so that comparing two descriptions compares the keys and
// a failure can be read. Scan(3, 0x48) becomes "key 0/0x48 consuming 3"; the space before
// "consuming" is the one Hex leaves after each byte.
std::string Describe(const DecodedKey& key) {
  if (key.status == Status::NeedMore) return "need more (consumed " + std::to_string(key.consumed) + ")";
  return "key " + std::to_string(key.code) + "/0x" + Hex(std::string(1, static_cast<char>(key.second))) + "consuming " +
         std::to_string(key.consumed);
}

// The bytes in a buffer of exactly their size, so that a read past the end
// shows up under a sanitizer.
DecodedKey Decode(std::string_view bytes, bool complete) {
  const std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
  return DecodeKey(buffer, complete);
}

void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    for (const bool complete : {false, true}) {
      // A kMaybe row is skipped when the input is complete and a kNo row when it is not, so a
      // kEither row is decoded twice and must give the same key both times.
      if (c.more == (complete ? More::kMaybe : More::kNo)) continue;
      // All rows fail on the same source line, so the trace is what tells which bytes and which
      // mode went wrong.
      SCOPED_TRACE(Hex(c.bytes) + (complete ? "(complete)" : "(more may come)"));
      EXPECT_EQ(Describe(Decode(c.bytes, complete)), Describe(c.want));
    }
  }
}

// Empty input is a wait even when nothing more is coming, since there is no byte to make a key of.
// A loop over the decoder therefore has to stop on empty input by itself.
TEST(KeyReader, NothingYet) { Check({{""sv, More::kEither, kNeedMore}}); }

// Control bytes keep their value as the character code, and carriage return and line feed stay
// apart. Two are changed: 0x7f becomes 8, the same as \b, and a zero byte becomes an extended key,
// because code 0 with second 0 would be no key at all.
TEST(KeyReader, AsciiBytes) {
  Check({
      {"a"sv, More::kEither, Char(1, 'a')},
      {"Z"sv, More::kEither, Char(1, 'Z')},
      {"5"sv, More::kEither, Char(1, '5')},
      {" "sv, More::kEither, Char(1, ' ')},
      {"~"sv, More::kEither, Char(1, '~')},
      {"["sv, More::kEither, Char(1, '[')},
      {"\x01"sv, More::kEither, Char(1, 1)},
      {"\x03"sv, More::kEither, Char(1, 3)},  // Ctrl-C is an ordinary key
      {"\x1a"sv, More::kEither, Char(1, 26)},
      {"\x1d"sv, More::kEither, Char(1, 29)},
      {"\x1f"sv, More::kEither, Char(1, 31)},
      {"\t"sv, More::kEither, Char(1, 9)},
      {"\r"sv, More::kEither, Char(1, 13)},
      {"\n"sv, More::kEither, Char(1, 10)},
      {"\x7f"sv, More::kEither, Char(1, 8)},  // Backspace
      {"\b"sv, More::kEither, Char(1, 8)},
      {"\0"sv, More::kEither, Scan(1, 3)},  // Ctrl-@
  });
}

// A well-formed character comes out as its code page 437 number and consumes its whole UTF-8 form:
// C3 A9 is U+00E9, which is 130 there. One without a number still consumes all its bytes and gives
// a single '?', so four bytes of emoji do not turn into four keys.
TEST(KeyReader, Utf8Characters) {
  Check({
      {"\xc3\xa9"sv, More::kEither, Char(2, 130)},          // é
      {"\xc3\xbc"sv, More::kEither, Char(2, 129)},          // ü
      {"\xc3\x9f"sv, More::kEither, Char(2, 225)},          // ß
      {"\xc2\xa0"sv, More::kEither, Char(2, 255)},          // no-break space
      {"\xe2\x96\x91"sv, More::kEither, Char(3, 176)},      // ░
      {"\xe2\x82\xac"sv, More::kEither, Char(3, '?')},      // € has no code
      {"\xc2\x80"sv, More::kEither, Char(2, '?')},          // U+0080
      {"\xe2\x98\xba"sv, More::kEither, Char(3, '?')},      // ☺ is not taken as Ctrl-A
      {"\xf0\x9f\x98\x80"sv, More::kEither, Char(4, '?')},  // 😀
      {"\xf4\x8f\xbf\xbf"sv, More::kEither, Char(4, '?')},  // U+10FFFF, the last there is
      {"\xef\xbf\xbf"sv, More::kEither, Char(3, '?')},      // U+FFFF
  });
}

// A malformed start costs one byte, so a good byte behind it survives: in C3 'A' only the C3 is
// lost. The decoder waits only while the bytes could still become a character. E2 82 could, but
// after E0 the next byte must be A0..BF, after ED 80..9F and after F4 80..8F, so E0 80, ED A0 and
// F4 90 are settled at once.
TEST(KeyReader, InvalidUtf8IsOneUnknownBytePerOffendingByte) {
  Check({
      {"\x80"sv, More::kEither, kUnknown},  // stray continuation byte
      {"\xbf\xbf"sv, More::kEither, kUnknown},
      {"\xc0\xaf"sv, More::kEither, kUnknown},  // overlong '/'
      {"\xc1\xbf"sv, More::kEither, kUnknown},
      {"\xe0\x80\xaf"sv, More::kEither, kUnknown},  // overlong three-byte form
      {"\xe0\x9f\xbf"sv, More::kEither, kUnknown},
      {"\xf0\x8f\xbf\xbf"sv, More::kEither, kUnknown},  // overlong four-byte form
      {"\xed\xa0\x80"sv, More::kEither, kUnknown},      // surrogate U+D800
      {"\xed\xbf\xbf"sv, More::kEither, kUnknown},      // surrogate U+DFFF
      {"\xf4\x90\x80\x80"sv, More::kEither, kUnknown},  // past U+10FFFF
      {"\xf5\x80\x80\x80"sv, More::kEither, kUnknown},  // bad lead bytes
      {"\xf8"sv, More::kEither, kUnknown},
      {"\xfe"sv, More::kEither, kUnknown},
      {"\xff"sv, More::kEither, kUnknown},
      {"\xc3"
       "A"sv,
       More::kEither, kUnknown},  // cut short by a byte that cannot go on
      {"\xe2\x82"
       "A"sv,
       More::kEither, kUnknown},
      {"\xf0\x9f\x98"
       "A"sv,
       More::kEither, kUnknown},
      {"\xc3\033"sv, More::kEither, kUnknown},
      {"\xc3\xc3\xa9"sv, More::kEither, kUnknown},
      // Cut short by the end: wait for the rest, unless none is coming.
      {"\xc3"sv, More::kMaybe, kNeedMore},
      {"\xc3"sv, More::kNo, kUnknown},
      {"\xe2\x82"sv, More::kMaybe, kNeedMore},
      {"\xe2\x82"sv, More::kNo, kUnknown},
      {"\xf0\x9f\x98"sv, More::kMaybe, kNeedMore},
      {"\xf0\x9f\x98"sv, More::kNo, kUnknown},
      {"\xe0"sv, More::kMaybe, kNeedMore},
      // Already wrong: no point in waiting.
      {"\xe0\x80"sv, More::kEither, kUnknown},
      {"\xed\xa0"sv, More::kEither, kUnknown},
      {"\xf4\x90"sv, More::kEither, kUnknown},
  });
}

// A lone ESC may be the key or the start of a sequence, so it is the one row here that waits. Once
// a byte follows that starts neither a sequence nor an Alt key, Esc is reported at once and that
// byte is left: ESC ESC [ A is Esc now and cursor up on the next call.
TEST(KeyReader, EscapeAlone) {
  Check({
      {"\033"sv, More::kMaybe, kNeedMore},
      {"\033"sv, More::kNo, kEsc},
      {"\033\033"sv, More::kEither, kEsc},
      {"\033\033[A"sv, More::kEither, kEsc},
      {"\033\r"sv, More::kEither, kEsc},
      {"\033 "sv, More::kEither, kEsc},
      {"\033\x7f"sv, More::kEither, kEsc},
      {"\033-"sv, More::kEither, kEsc},
      {"\033\xc3\xa9"sv, More::kEither, kEsc},
  });
}

// ESC before a letter or digit is that key with Alt, and both bytes are consumed. Case makes no
// difference, as \033a and \033A show, except for O. The second byte follows the rows of the
// keyboard, not the alphabet: q is 0x10, w 0x11 and p, the tenth in its row, 0x19. Digits run from
// 0x78 for 1, with 0 last at 0x81.
TEST(KeyReader, AltKeys) {
  Check({
      {"\033q"sv, More::kEither, Scan(2, 0x10)},
      {"\033w"sv, More::kEither, Scan(2, 0x11)},
      {"\033p"sv, More::kEither, Scan(2, 0x19)},
      {"\033a"sv, More::kEither, Scan(2, 0x1E)},
      {"\033A"sv, More::kEither, Scan(2, 0x1E)},
      {"\033s"sv, More::kEither, Scan(2, 0x1F)},
      {"\033g"sv, More::kEither, Scan(2, 0x22)},
      {"\033L"sv, More::kEither, Scan(2, 0x26)},
      {"\033z"sv, More::kEither, Scan(2, 0x2C)},
      {"\033x"sv, More::kEither, Scan(2, 0x2D)},
      {"\033b"sv, More::kEither, Scan(2, 0x30)},
      {"\033M"sv, More::kEither, Scan(2, 0x32)},
      {"\0331"sv, More::kEither, Scan(2, 0x78)},
      {"\0335"sv, More::kEither, Scan(2, 0x7C)},
      {"\0339"sv, More::kEither, Scan(2, 0x80)},
      {"\0330"sv, More::kEither, Scan(2, 0x81)},
      // ESC O starts an SS3 sequence; alone after the wait it is Alt+O.
      {"\033O"sv, More::kMaybe, kNeedMore},
      {"\033O"sv, More::kNo, Scan(2, 0x18)},
      {"\033o"sv, More::kEither, Scan(2, 0x18)},
  });
}

// Terminals send cursor keys after ESC [ or, in application mode, after ESC O, and both forms must
// give the same key. The keypad's centre key has two spellings, E and G. An explicit count of 1 is
// accepted, while a count of 2 is not a key, as a later test shows.
TEST(KeyReader, CursorKeys) {
  Check({
      {"\033[A"sv, More::kEither, Scan(3, 0x48)},
      {"\033[B"sv, More::kEither, Scan(3, 0x50)},
      {"\033[C"sv, More::kEither, Scan(3, 0x4D)},
      {"\033[D"sv, More::kEither, Scan(3, 0x4B)},
      {"\033[H"sv, More::kEither, Scan(3, 0x47)},
      {"\033[F"sv, More::kEither, Scan(3, 0x4F)},
      {"\033[E"sv, More::kEither, Scan(3, 0x4C)},
      {"\033[G"sv, More::kEither, Scan(3, 0x4C)},
      {"\033[Z"sv, More::kEither, Scan(3, 0x0F)},  // Shift+Tab
      {"\033OA"sv, More::kEither, Scan(3, 0x48)},
      {"\033OB"sv, More::kEither, Scan(3, 0x50)},
      {"\033OC"sv, More::kEither, Scan(3, 0x4D)},
      {"\033OD"sv, More::kEither, Scan(3, 0x4B)},
      {"\033OH"sv, More::kEither, Scan(3, 0x47)},
      {"\033OF"sv, More::kEither, Scan(3, 0x4F)},
      {"\033OE"sv, More::kEither, Scan(3, 0x4C)},
      {"\033[1A"sv, More::kEither, Scan(4, 0x48)},
  });
}

// The number before ~ picks the key, and the numbering has gaps: F5 is 15 but F6 is 17, and F10 is
// 21 but F11 is 23. Home is both 1 and 7, and End both 4 and 8. Leading zeros do not change the
// number but do count as consumed, so 003 is Delete in 6 bytes.
TEST(KeyReader, NumberedKeys) {
  Check({
      {"\033[1~"sv, More::kEither, Scan(4, 0x47)},   {"\033[2~"sv, More::kEither, Scan(4, 0x52)},
      {"\033[3~"sv, More::kEither, Scan(4, 0x53)},   {"\033[4~"sv, More::kEither, Scan(4, 0x4F)},
      {"\033[5~"sv, More::kEither, Scan(4, 0x49)},   {"\033[6~"sv, More::kEither, Scan(4, 0x51)},
      {"\033[7~"sv, More::kEither, Scan(4, 0x47)},   {"\033[8~"sv, More::kEither, Scan(4, 0x4F)},
      {"\033[11~"sv, More::kEither, Scan(5, 0x3B)},  {"\033[12~"sv, More::kEither, Scan(5, 0x3C)},
      {"\033[13~"sv, More::kEither, Scan(5, 0x3D)},  {"\033[14~"sv, More::kEither, Scan(5, 0x3E)},
      {"\033[15~"sv, More::kEither, Scan(5, 0x3F)},  {"\033[17~"sv, More::kEither, Scan(5, 0x40)},
      {"\033[18~"sv, More::kEither, Scan(5, 0x41)},  {"\033[19~"sv, More::kEither, Scan(5, 0x42)},
      {"\033[20~"sv, More::kEither, Scan(5, 0x43)},  {"\033[21~"sv, More::kEither, Scan(5, 0x44)},
      {"\033[23~"sv, More::kEither, Scan(5, 0x85)},  {"\033[24~"sv, More::kEither, Scan(5, 0x86)},
      {"\033[003~"sv, More::kEither, Scan(6, 0x53)},
  });
}

// In the Linux console's form the second [ would, by the usual rules, already end the sequence. It
// has to be treated as a prefix that needs one more letter, so ESC [ [ waits. Only A to E follow
// it as keys; anything else leaves just the Esc.
TEST(KeyReader, FunctionKeysOneToFour) {
  Check({
      {"\033OP"sv, More::kEither, Scan(3, 0x3B)},
      {"\033OQ"sv, More::kEither, Scan(3, 0x3C)},
      {"\033OR"sv, More::kEither, Scan(3, 0x3D)},
      {"\033OS"sv, More::kEither, Scan(3, 0x3E)},
      // The Linux console's own F1..F5
      {"\033[[A"sv, More::kEither, Scan(4, 0x3B)},
      {"\033[[B"sv, More::kEither, Scan(4, 0x3C)},
      {"\033[[C"sv, More::kEither, Scan(4, 0x3D)},
      {"\033[[D"sv, More::kEither, Scan(4, 0x3E)},
      {"\033[[E"sv, More::kEither, Scan(4, 0x3F)},
      {"\033[[F"sv, More::kEither, kEsc},
      {"\033[[1"sv, More::kEither, kEsc},
      {"\033[["sv, More::kMaybe, kNeedMore},
      {"\033[["sv, More::kNo, kEsc},
  });
}

// The modifier number is 1 plus a sum of bits: shift 1, alt 2, ctrl 4, meta 8. So 7 is 1 + 2 + 4,
// alt and ctrl, and gives the ctrl key; 9 is 1 + 8, meta alone, and gives the alt key. Shift
// changes function keys (F1 from 0x3B to 0x54) but not cursor keys. After ESC O a single number is
// the modifier, not a key number, so \033O2P is Shift+F1.
TEST(KeyReader, XtermModifiers) {
  Check({
      // Shifted cursor keys are the plain ones.
      {"\033[1;2A"sv, More::kEither, Scan(6, 0x48)},
      {"\033[1;2H"sv, More::kEither, Scan(6, 0x47)},
      {"\033[3;2~"sv, More::kEither, Scan(6, 0x53)},
      {"\033[1;1A"sv, More::kEither, Scan(6, 0x48)},
      // Ctrl
      {"\033[1;5A"sv, More::kEither, Scan(6, 0x8D)},
      {"\033[1;5B"sv, More::kEither, Scan(6, 0x91)},
      {"\033[1;5D"sv, More::kEither, Scan(6, 0x73)},
      {"\033[1;5C"sv, More::kEither, Scan(6, 0x74)},
      {"\033[1;5H"sv, More::kEither, Scan(6, 0x77)},
      {"\033[1;5F"sv, More::kEither, Scan(6, 0x75)},
      {"\033[5;5~"sv, More::kEither, Scan(6, 0x84)},
      {"\033[6;5~"sv, More::kEither, Scan(6, 0x76)},
      {"\033[2;5~"sv, More::kEither, Scan(6, 0x92)},
      {"\033[3;5~"sv, More::kEither, Scan(6, 0x93)},
      {"\033[1;5E"sv, More::kEither, Scan(6, 0x8F)},
      // Alt
      {"\033[1;3A"sv, More::kEither, Scan(6, 0x98)},
      {"\033[1;3B"sv, More::kEither, Scan(6, 0xA0)},
      {"\033[1;3D"sv, More::kEither, Scan(6, 0x9B)},
      {"\033[1;3C"sv, More::kEither, Scan(6, 0x9D)},
      {"\033[1;3H"sv, More::kEither, Scan(6, 0x97)},
      {"\033[1;3F"sv, More::kEither, Scan(6, 0x9F)},
      {"\033[5;3~"sv, More::kEither, Scan(6, 0x99)},
      {"\033[6;3~"sv, More::kEither, Scan(6, 0xA1)},
      {"\033[2;3~"sv, More::kEither, Scan(6, 0xA2)},
      {"\033[3;3~"sv, More::kEither, Scan(6, 0xA3)},
      {"\033[1;3E"sv, More::kEither, Scan(6, 0x4C)},  // the PC has no Alt+centre
      // Function keys
      {"\033[1;2P"sv, More::kEither, Scan(6, 0x54)},
      {"\033[1;2S"sv, More::kEither, Scan(6, 0x57)},
      {"\033[15;2~"sv, More::kEither, Scan(7, 0x58)},
      {"\033[21;2~"sv, More::kEither, Scan(7, 0x5D)},
      {"\033[23;2~"sv, More::kEither, Scan(7, 0x87)},
      {"\033[24;2~"sv, More::kEither, Scan(7, 0x88)},
      {"\033[1;5P"sv, More::kEither, Scan(6, 0x5E)},
      {"\033[21;5~"sv, More::kEither, Scan(7, 0x67)},
      {"\033[23;5~"sv, More::kEither, Scan(7, 0x89)},
      {"\033[24;5~"sv, More::kEither, Scan(7, 0x8A)},
      {"\033[1;3P"sv, More::kEither, Scan(6, 0x68)},
      {"\033[21;3~"sv, More::kEither, Scan(7, 0x71)},
      {"\033[23;3~"sv, More::kEither, Scan(7, 0x8B)},
      {"\033[24;3~"sv, More::kEither, Scan(7, 0x8C)},
      {"\033O2P"sv, More::kEither, Scan(4, 0x54)},
      {"\033O2A"sv, More::kEither, Scan(4, 0x48)},
      {"\033O5S"sv, More::kEither, Scan(4, 0x61)},
      {"\033O3Q"sv, More::kEither, Scan(4, 0x69)},
      {"\033O1;5R"sv, More::kEither, Scan(6, 0x60)},
      {"\033[;5A"sv, More::kEither, Scan(5, 0x8D)},  // an empty first number is 1
      // Several at once: ctrl over alt over shift.
      {"\033[1;7A"sv, More::kEither, Scan(6, 0x8D)},  // ctrl+alt
      {"\033[1;4A"sv, More::kEither, Scan(6, 0x98)},  // alt+shift
      {"\033[1;6P"sv, More::kEither, Scan(6, 0x5E)},  // ctrl+shift
      {"\033[1;4P"sv, More::kEither, Scan(6, 0x68)},  // alt+shift
      {"\033[1;8P"sv, More::kEither, Scan(6, 0x5E)},  // all three
      {"\033[3;7~"sv, More::kEither, Scan(6, 0x93)},  // ctrl+alt
      {"\033[1;7E"sv, More::kEither, Scan(6, 0x8F)},
      {"\033[1;9A"sv, More::kEither, Scan(6, 0x98)},   // meta counts as alt
      {"\033[1;13A"sv, More::kEither, Scan(7, 0x8D)},  // ctrl+meta
  });
}

// Here the last byte carries the modifier: ^ is ctrl, $ is shift and @ is both, which counts as
// ctrl. By the general syntax $ is an intermediate byte with a final one still to come, so after a
// number it must be taken as the end, or the key would hang waiting. Lower-case letters are
// shifted cursor keys after ESC [ but ctrl ones after ESC O. The numbers from 25 on skip 27 and
// 30.
TEST(KeyReader, RxvtForms) {
  Check({
      {"\033[2^"sv, More::kEither, Scan(4, 0x92)},
      {"\033[3^"sv, More::kEither, Scan(4, 0x93)},
      {"\033[5^"sv, More::kEither, Scan(4, 0x84)},
      {"\033[6^"sv, More::kEither, Scan(4, 0x76)},
      {"\033[7^"sv, More::kEither, Scan(4, 0x77)},
      {"\033[8^"sv, More::kEither, Scan(4, 0x75)},
      {"\033[11^"sv, More::kEither, Scan(5, 0x5E)},
      {"\033[21^"sv, More::kEither, Scan(5, 0x67)},
      {"\033[24^"sv, More::kEither, Scan(5, 0x8A)},
      {"\033[2$"sv, More::kEither, Scan(4, 0x52)},
      {"\033[7$"sv, More::kEither, Scan(4, 0x47)},
      {"\033[1$"sv, More::kEither, Scan(4, 0x47)},
      {"\033[23$"sv, More::kEither, Scan(5, 0x87)},
      {"\033[24$"sv, More::kEither, Scan(5, 0x88)},
      {"\033[2@"sv, More::kEither, Scan(4, 0x92)},
      {"\033[23@"sv, More::kEither, Scan(5, 0x89)},
      // Shift+F3..F10 numbered on from F12
      {"\033[25~"sv, More::kEither, Scan(5, 0x56)},
      {"\033[26~"sv, More::kEither, Scan(5, 0x57)},
      {"\033[28~"sv, More::kEither, Scan(5, 0x58)},
      {"\033[29~"sv, More::kEither, Scan(5, 0x59)},
      {"\033[31~"sv, More::kEither, Scan(5, 0x5A)},
      {"\033[32~"sv, More::kEither, Scan(5, 0x5B)},
      {"\033[33~"sv, More::kEither, Scan(5, 0x5C)},
      {"\033[34~"sv, More::kEither, Scan(5, 0x5D)},
      {"\033[25^"sv, More::kEither, Scan(5, 0x60)},  // ctrl+shift+F3: ctrl wins
      {"\033[34^"sv, More::kEither, Scan(5, 0x67)},
      {"\033[a"sv, More::kEither, Scan(3, 0x48)},
      {"\033[b"sv, More::kEither, Scan(3, 0x50)},
      {"\033[c"sv, More::kEither, Scan(3, 0x4D)},
      {"\033[d"sv, More::kEither, Scan(3, 0x4B)},
      {"\033Oa"sv, More::kEither, Scan(3, 0x8D)},
      {"\033Ob"sv, More::kEither, Scan(3, 0x91)},
      {"\033Oc"sv, More::kEither, Scan(3, 0x74)},
      {"\033Od"sv, More::kEither, Scan(3, 0x73)},
  });
}

// These are complete or already hopeless sequences that name no key, so none of them waits. The
// modifier 17 is one past the largest sum, 1 + 15. The big numbers are chosen for 32-bit wrapping:
// 4294967297 is 2^32 + 1 and would turn into Home, and 4294967301 is 2^32 + 5 and would turn the
// last key into Ctrl+Up.
TEST(KeyReader, UnknownSequencesLeaveTheEscAlone) {
  Check({
      {"\033[99~"sv, More::kEither, kEsc},
      {"\033[0~"sv, More::kEither, kEsc},
      {"\033[9~"sv, More::kEither, kEsc},
      {"\033[16~"sv, More::kEither, kEsc},
      {"\033[22~"sv, More::kEither, kEsc},
      {"\033[~"sv, More::kEither, kEsc},
      {"\033[2A"sv, More::kEither, kEsc},  // cursor motion, not a key
      {"\033[1;2;3A"sv, More::kEither, kEsc},
      {"\033[3;5;7~"sv, More::kEither, kEsc},
      {"\033[1;17A"sv, More::kEither, kEsc},
      {"\033[1:5A"sv, More::kEither, kEsc},
      {"\033[?1h"sv, More::kEither, kEsc},
      {"\033[>5A"sv, More::kEither, kEsc},
      {"\033[I"sv, More::kEither, kEsc},
      {"\033[M"sv, More::kEither, kEsc},
      {"\033[2 q"sv, More::kEither, kEsc},
      {"\033[3;5^"sv, More::kEither, kEsc},  // rxvt endings take no modifier number
      {"\033[$"sv, More::kEither, kEsc},
      {"\033Ox"sv, More::kEither, kEsc},
      {"\033OG"sv, More::kEither, kEsc},
      {"\033O17P"sv, More::kEither, kEsc},
      // Numbers too large must not wrap round to known ones.
      {"\033[4294967297~"sv, More::kEither, kEsc},
      {"\033[1;4294967301A"sv, More::kEither, kEsc},
      {"\033[100001~"sv, More::kEither, kEsc},
  });
}

// A control byte, DEL, or a byte of 0x80 and above breaks the sequence where it stands, and the
// answer comes without waiting for a final byte. Since only the ESC is consumed, a real key
// further on is kept: in \033[1;\033[A the cursor key still comes out later. \033[1 5 has no final
// byte yet but is already wrong, because digits may not follow the space.
TEST(KeyReader, BytesThatCannotStandInASequence) {
  Check({
      {"\033[1\x01"sv, More::kEither, kEsc},
      {"\033[1;\033[A"sv, More::kEither, kEsc},
      {"\033[\r"sv, More::kEither, kEsc},
      {"\033[\x7f"sv, More::kEither, kEsc},
      {"\033[\x80"sv, More::kEither, kEsc},
      {"\033[\xc3\xa9"sv, More::kEither, kEsc},
      {"\033[1 5~"sv, More::kEither, kEsc},  // a parameter after an intermediate
      {"\033[1 5"sv, More::kEither, kEsc},
      {"\033O\r"sv, More::kEither, kEsc},
      {"\033O "sv, More::kEither, kEsc},
      {"\033O$"sv, More::kEither, kEsc},
      {"\033O\033"sv, More::kEither, kEsc},
  });
}

// The length limit bounds how long the decoder may ask for more, so a reader that holds
// kLongestKeySequence bytes never gets NeedMore with its buffer full. The cases sit on both sides
// of that limit.
TEST(KeyReader, LongestSequence) {
  const std::string zeros(28, '0');
  // ESC, [, 28 zeros, 1 and ~ make 32 bytes, and the number is still 1, which is Home.
  const std::string longest = "\033[" + zeros + "1~";  // exactly kLongestKeySequence
  // The lengths below are all built from the 28 zeros, so if the constant changes that count has
  // to change with it. ASSERT stops the test here, as the rows would mean nothing otherwise.
  ASSERT_EQ(longest.size(), static_cast<std::size_t>(kLongestKeySequence));
  const std::string too_long = "\033[0" + zeros + "1~";
  // 31 bytes: one more could still be the final byte, so this waits. The next string has 32 and is
  // given up at once, even though its digits are well formed.
  const std::string digits_up_to_limit = "\033[" + zeros + "0";  // one short, no final yet
  const std::string digits_to_limit = "\033[" + zeros + "00";    // no room left for a final
  const std::string many_digits = "\033[" + std::string(100, '1');
  Check({
      {longest, More::kEither, Scan(kLongestKeySequence, 0x47)},
      {too_long, More::kEither, kEsc},
      {digits_up_to_limit, More::kMaybe, kNeedMore},
      {digits_up_to_limit, More::kNo, kEsc},
      {digits_to_limit, More::kEither, kEsc},
      {many_digits, More::kEither, kEsc},
  });
}

// What follows a finished key must change neither the key nor its length. Even a trailing ESC,
// which would be a wait by itself, does not hold back the key before it. Carriage return and line
// feed are two keys, so only the first is taken here.
TEST(KeyReader, ConsumesOnlyTheKey) {
  Check({
      {"ab"sv, More::kEither, Char(1, 'a')},
      {"\r\n"sv, More::kEither, Char(1, 13)},
      {"\x7f\x7f"sv, More::kEither, Char(1, 8)},
      {"\0a"sv, More::kEither, Scan(1, 3)},
      {"\xc3\xa9x"sv, More::kEither, Char(2, 130)},
      {"\xe2\x82\xac\xc3\xa9"sv, More::kEither, Char(3, '?')},
      {"\033[Ax"sv, More::kEither, Scan(3, 0x48)},
      {"\033[A\033[B"sv, More::kEither, Scan(3, 0x48)},
      {"\033[1;5C\033"sv, More::kEither, Scan(6, 0x74)},
      {"\033OPabc"sv, More::kEither, Scan(3, 0x3B)},
      {"\033[15~\033"sv, More::kEither, Scan(5, 0x3F)},
      {"\033[[B1"sv, More::kEither, Scan(4, 0x3C)},
      {"\033[2$x"sv, More::kEither, Scan(4, 0x52)},
      {"\033ab"sv, More::kEither, Scan(2, 0x1E)},
      {"\033a\033"sv, More::kEither, Scan(2, 0x1E)},
      {"\033[99~abc"sv, More::kEither, kEsc},
  });
}

// Cuts each whole key at every length. While more may come, each cut must wait; with nothing more
// to come, it must fall back to a key that takes as little as possible. A key added to the list
// must have no shorter beginning that is already settled, or the wait expected for that beginning
// would fail.
TEST(KeyReader, SequencesCutShortWaitUnlessNothingMoreComes) {
  // clang-format off
  constexpr std::string_view kWholeKeys[] = {
      "\033[A"sv,   "\033[1;5A"sv, "\033[15;2~"sv, "\033[3~"sv,  "\033OP"sv,
      "\033O5S"sv,  "\033[[A"sv,   "\033[2$"sv,    "\033[24^"sv, "\033[23@"sv,
      "\033Oa"sv,   "\xc3\xa9"sv,  "\xe2\x96\x91"sv, "\xf0\x9f\x98\x80"sv,
  };
  // clang-format on
  for (const std::string_view whole : kWholeKeys) {
    SCOPED_TRACE(Hex(whole));
    // Checked with more input possible, so the last byte by itself must be enough to end the key.
    EXPECT_EQ(Decode(whole, false).consumed, static_cast<int>(whole.size()));
    for (std::size_t length = 1; length < whole.size(); ++length) {
      const std::string_view prefix = whole.substr(0, length);
      SCOPED_TRACE(Hex(prefix));
      // A cut character gives '?' for its first byte, and a cut sequence gives Esc, except ESC O,
      // which is also Alt+O. For \033O5S the three cuts give Esc, Alt+O and Esc again: once the 5
      // is there, Alt+O is no longer an answer.
      const DecodedKey cut_short = prefix[0] != '\033' ? kUnknown : prefix == "\033O"sv ? Scan(2, 0x18) : kEsc;
      EXPECT_EQ(Describe(Decode(prefix, false)), Describe(kNeedMore));
      EXPECT_EQ(Describe(Decode(prefix, true)), Describe(cut_short));
    }
  }
}

// Decodes all of bytes as it would come out with nothing more to read.
std::vector<std::string> DecodeAll(std::string_view bytes) {
  std::vector<std::string> keys;
  while (!bytes.empty()) {
    const DecodedKey key = Decode(bytes, true);
    keys.push_back(Describe(key));
    // A wait or a key of no length would keep this loop going for ever. The bad key is already in
    // the list, so the caller's comparison shows it.
    if (key.status != Status::Key || key.consumed < 1) break;
    bytes.remove_prefix(static_cast<std::size_t>(key.consumed));
  }
  return keys;
}

// Follows the bytes left over after a failed sequence, which the tables above do not look at. In
// each row the consumed counts add up to the length of the input: \033[\033OP is Esc, '[' and then
// F1 with 3 bytes, 5 in all. No byte is dropped or used twice.
TEST(KeyReader, EveryByteEndsUpInSomeKey) {
  struct StreamCase {
    std::string_view bytes;
    std::vector<DecodedKey> keys;
  };
  // clang-format off
  const StreamCase kCases[] = {
      {"\033[99~"sv, {kEsc, Char(1, '['), Char(1, '9'), Char(1, '9'), Char(1, '~')}},
      {"\033[1;5"sv, {kEsc, Char(1, '['), Char(1, '1'), Char(1, ';'), Char(1, '5')}},
      {"\033[1\x01"sv, {kEsc, Char(1, '['), Char(1, '1'), Char(1, 1)}},
      {"\033\033[A"sv, {kEsc, Scan(3, 0x48)}},
      {"\033[\033OP"sv, {kEsc, Char(1, '['), Scan(3, 0x3B)}},
      {"\xe2\x82" "A"sv, {kUnknown, kUnknown, Char(1, 'A')}},
      {"\xc3\033[B"sv, {kUnknown, Scan(3, 0x50)}},
      {"\xed\xa0\x80"sv, {kUnknown, kUnknown, kUnknown}},
      {"a\033[Bb\r"sv, {Char(1, 'a'), Scan(3, 0x50), Char(1, 'b'), Char(1, 13)}},
      {"\xc3\xa9\xe2\x82\xac"sv, {Char(2, 130), Char(3, '?')}},
      {"\033[I"sv, {kEsc, Char(1, '['), Char(1, 'I')}},
  };
  // clang-format on
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(Hex(c.bytes));
    std::vector<std::string> want;
    // The wanted keys are turned into the same text as DecodeAll returns, so one comparison covers
    // their number, order and contents.
    for (const DecodedKey& key : c.keys) want.push_back(Describe(key));
    EXPECT_EQ(DecodeAll(c.bytes), want);
  }
}

// Random bytes built mostly from the pieces of key sequences.
TEST(KeyReader, AnyBytesComeOutAsKeysInSteps) {
  // clang-format off
  constexpr std::string_view kPieces[] = {
      "\033"sv, "\033"sv, "\033"sv, "["sv, "["sv, "O"sv, ";"sv, ";"sv, "~"sv, "^"sv, "$"sv, "@"sv, " "sv,
      "0"sv,    "1"sv,    "2"sv,    "3"sv, "5"sv, "9"sv, "A"sv, "D"sv, "E"sv, "P"sv, "S"sv, "Z"sv, "a"sv,
      "q"sv,    "?"sv,    "\r"sv,   "\0"sv, "\x7f"sv, "\xc3"sv, "\xa9"sv, "\xe2"sv, "\x82"sv, "\xf0"sv,
      "\xed"sv, "\xff"sv,
  };
  // clang-format on
  std::mt19937 random(20240611);
  // The engine has a fixed seed, so a failing round comes back on the next run; another standard
  // library may draw other values from the same seed. ESC is listed three times to be picked three
  // times as often as a piece listed once.
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> any_byte(0, 255);
  // Evenly random bytes would seldom form a sequence, so most draws take a piece; the rest can be
  // any byte, which reaches values the list lacks.
  std::bernoulli_distribution from_pieces(0.85);

  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) {
      bytes += from_pieces(random) ? std::string(kPieces[piece(random)])
                                   : std::string(1, static_cast<char>(any_byte(random)));
    }
    SCOPED_TRACE(Hex(bytes));
    std::string_view rest = bytes;
    while (!rest.empty()) {
      const DecodedKey key = Decode(rest, true);
      // ASSERT, not EXPECT: a key of no length would never end the loop, and one longer than rest
      // would make remove_prefix undefined. The test has to leave before that.
      ASSERT_EQ(key.status, Status::Key);
      ASSERT_GE(key.consumed, 1);
      ASSERT_LE(static_cast<std::size_t>(key.consumed), rest.size());
      ASSERT_FALSE(key.code == 0 && key.second == 0);
      // Whether more may come only matters where the bytes ran out.
      const DecodedKey waiting = Decode(rest, false);
      // A wait is allowed and needs no comparison. But a key given while more may come is final,
      // so it must equal the key for complete input; otherwise the result would depend on how the
      // reads were split.
      if (waiting.status == Status::Key) {
        ASSERT_EQ(Describe(waiting), Describe(key));
      }
      // A key is made of its own bytes: alone, they give the same key.
      const std::string_view own = rest.substr(0, static_cast<std::size_t>(key.consumed));
      // Decoded as complete, because the own bytes of an Esc from a failed sequence are just the
      // ESC, which would otherwise wait. A difference would mean that the reported key rests on
      // bytes it did not consume.
      ASSERT_EQ(Describe(Decode(own, true)), Describe(key));
      rest.remove_prefix(static_cast<std::size_t>(key.consumed));
    }
  }
}

}  // namespace
}  // namespace console
