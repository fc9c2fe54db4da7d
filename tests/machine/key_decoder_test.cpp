/*
 * Terminal bytes are fed one at a time to a decoder that appends finished key words to a vector
 * and keeps an incomplete sequence to itself. A pause settles what is still held, which is how a
 * lone Esc is told from the start of a longer sequence. The tables cover control bytes, escape
 * sequences and UTF-8 text, the last reduced to code page 437. The closing test checks the code
 * page mapping in both directions.
 */
#include "machine/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/scripted_keyboard.h"

namespace morvalen::machine {
namespace {

// Each call starts with a fresh decoder, so nothing held from one case leaks into the next. The
// cases arrive as C strings, so a zero byte would cut its case short.
std::vector<std::uint16_t> Decode(std::string_view bytes, bool pauseAtEnd = true) {
  KeyDecoder decoder;
  std::vector<std::uint16_t> keys;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), keys);
  if (pauseAtEnd) decoder.Pause(keys);
  return keys;
}

// A key word has the scan code in its high byte and the character in its low byte: Ctrl-E is
// 1205h. Keys without a character have a low byte of 0. In "\x1b[15;5~" the 15 selects F5 and the
// 5 means Ctrl, giving 6200h.
TEST(KeyDecoder, TerminalBytesBecomeTheKeyWordsOfTheKeyTable) {
  struct Case {
    const char* bytes;
    std::vector<std::uint16_t> keys;
  };
  // The Alt row is written in pieces because a hex escape takes in every hex digit after it:
  // "\x1ba" would be read as one escape.
  const Case cases[] = {
      {"aZ5 ", {'a', 'Z', '5', ' '}},
      {"\r", {keys::kEnter}},
      {"\t", {keys::kTab}},
      {"\x7f", {keys::kBackspace}},
      {"\x08", {keys::kBackspace}},
      {"\x03", {keys::kCtrlC}},
      {"\x14", {keys::kCtrlT}},
      {"\x05\x0b\x0e\x12\x15", {0x1205, 0x250B, 0x310E, 0x1312, 0x1615}},
      {"\x1c\x1d", {0x2B1C, 0x1B1D}},
      {"\x1b", {keys::kEsc}},  // alone, after the pause
      {"\x1b\x1b", {keys::kEsc, keys::kEsc}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"\x1bOA\x1bOD\x1bOH\x1bOF", {keys::kUp, keys::kLeft, keys::kHome, keys::kEnd}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {keys::kHome, keys::kEnd, keys::kHome, keys::kEnd, keys::kHome, keys::kEnd}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {keys::kIns, keys::kDel, keys::kPgUp, keys::kPgDn}},
      {"\x1b[1;5C\x1b[1;5D\x1b[1;5H\x1b[1;5F",
       {keys::kCtrlRight, keys::kCtrlLeft, keys::kCtrlHome, keys::kCtrlEnd}},
      {"\x1b[5;5~\x1b[6;5~", {keys::kCtrlPgUp, keys::kCtrlPgDn}},
      {"\x1b[Z", {keys::kShiftTab}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
       {keys::kF1, 0x3E00, 0x3F00, keys::kF10, keys::kF11, keys::kF12}},
      {"\x1b[1;2P\x1b[15;5~\x1b[24;3~", {keys::kShiftF1, 0x6200, 0x8C00}},
      {"\x1b[[A\x1b[[E", {keys::kF1, 0x3F00}},
      {"\x1b"
       "a\x1b"
       "1\x1b-",
       {keys::kAltA, 0x7800, 0x8200}},
      {"\x1b[200~", {}},             // no key: nothing
      {"\x1b[12;40R", {}},           // a cursor report: nothing
      {"\x1b[", {keys::kEsc, '['}},  // Alt-[ after the pause
      {"\x1b\r", {keys::kEsc, keys::kEnter}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

// Text from UTF-8 carries no scan code. C3 A9 decodes to U+00E9, which is byte 82h in the code
// page, so the key word is 0082h.
TEST(KeyDecoder, Utf8BecomesTheCodePageByteOrNothing) {
  struct Case {
    const char* bytes;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"\xc3\xa9", {0x82}},  // é
      {"\xc3\x87\xc3\xbc", {0x80, 0x81}},
      {"\xe2\x96\x91", {0xB0}},      // light shade
      {"\xce\xb1", {0xE0}},          // alpha
      {"\xc2\xa0", {0xFF}},          // no-break space
      {"\xe2\x82\xac", {}},          // euro sign: none
      {"\xf0\x9f\x98\x80x", {'x'}},  // outside the code page
      {"\xe2\x98\xba", {}},          // the glyph of 01h is no typed character
      {"\xc3x", {'x'}},              // broken: dropped, the byte stands
      {"\xc0\x80\x80y", {'y'}},      // overlong and stray bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

// No pause is fed here: the final letter C alone must complete the sequence and clear the pending
// state.
TEST(KeyDecoder, HoldsAnUnfinishedSequenceUntilItEndsOrThePausePasses) {
  KeyDecoder decoder;
  std::vector<std::uint16_t> keys;
  decoder.Feed(0x1B, keys);
  decoder.Feed('[', keys);
  decoder.Feed('1', keys);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(keys.empty());
  decoder.Feed(';', keys);
  decoder.Feed('5', keys);
  decoder.Feed('C', keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(keys, std::vector<std::uint16_t>{keys::kCtrlRight});
}

TEST(CodePage437, GlyphsRoundTripForTheTypedRange) {
  EXPECT_EQ(Cp437Utf8('A'), "A");
  EXPECT_EQ(Cp437Utf8(0x00), " ");
  EXPECT_EQ(Cp437Utf8(0x01), "\xe2\x98\xba");
  EXPECT_EQ(Cp437Utf8(0xFF), "\xc2\xa0");
  EXPECT_EQ(Cp437Utf8(0x7F), "\xe2\x8c\x82");
  // The counter is an int because an 8-bit one would wrap from FFh to 0 and never end the loop.
  // The range starts at 20h: 00h shows as a space too, so its glyph could not lead back to it.
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(b))), b) << b;
  }
}

}  // namespace
}  // namespace morvalen::machine
