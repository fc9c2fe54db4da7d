#include "machine/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/cp437.h"
#include "support/scripted_keyboard.h"

namespace morvalen::machine {
namespace {

std::vector<std::uint16_t> Decode(std::string_view bytes, bool pauseAtEnd = true) {
  KeyDecoder decoder;
  std::vector<std::uint16_t> keys;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), keys);
  if (pauseAtEnd) decoder.Pause(keys);
  return keys;
}

TEST(KeyDecoder, TerminalBytesBecomeTheKeyWordsOfTheKeyTable) {
  struct Case {
    const char* bytes;
    std::vector<std::uint16_t> keys;
  };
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
      {"\x1b[200~", {}},    // no key: nothing
      {"\x1b[12;40R", {}},  // a cursor report: nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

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
      {"\xc3x", {'x'}},              // broken: dropped, the byte stands
      {"\xc0\x80\x80y", {'y'}},      // overlong and stray bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

// ESC and a byte that begins no sequence is that key with Alt, as the
// enhanced keyboard reports it; where the keyboard has no such key, nothing.
TEST(KeyDecoder, EscapeAndAKeyIsThatKeyWithAlt) {
  struct Case {
    const char* bytes;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"\x1b"
       "a",
       {keys::kAltA}},
      {"\x1b"
       "A",
       {keys::kAltA}},  // Alt ignores Shift
      {"\x1b"
       "1\x1b"
       "0\x1b-\x1b=",
       {0x7800, 0x8100, 0x8200, 0x8300}},
      {"\x1b!\x1b_\x1b+", {0x7800, 0x8200, 0x8300}},  // shifted: the same keys
      {"\x1b.\x1b,\x1b/", {0x3400, 0x3300, 0x3500}},
      {"\x1b>\x1b<\x1b?", {0x3400, 0x3300, 0x3500}},
      {"\x1b;\x1b'\x1b`\x1b\\\x1b]", {0x2700, 0x2800, 0x2900, 0x2B00, 0x1B00}},
      {"\x1b\x7f\x1b\x08", {0x0E00, 0x0E00}},  // Alt-Backspace
      {"\x1b\t", {0xA500}},                    // Alt-Tab
      {"\x1b\r", {0x1C00}},                    // Alt-Enter
      {"\x1b ", {0x3920}},                     // Alt-Space types its blank
      {"\x1b\x1b", {0x0100}},                  // Alt-Esc, after the pause
      {"\x1b[", {0x1A00}},                     // Alt-[, after the pause
      {"\x1bO", {0x1800}},                     // Alt-O, after the pause
      {"\x1b\x01\x1b\x1a", {}},                // Ctrl and Alt: no key
      {"\x1b\xc3\xa9x", {'x'}},                // Alt with a typed character: none
      {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b[3~", {0x9800, 0x6800, 0xA300}},  // ESC ESC and a sequence
      {"\x1b\x1b"
       "a",
       {0x0100, 'a'}},
      {"\x1b\x1b\x1b", {0x0100, keys::kEsc}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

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

// The code page as the screen shows it: row n holds the glyphs of bytes
// n0h to nFh. 00h shows as a blank; FFh is the no-break space.
constexpr const char* kGlyphRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 00h
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 10h
    " !\"#$%&'()*+,-./",      // 20h
    "0123456789:;<=>?",       // 30h
    "@ABCDEFGHIJKLMNO",       // 40h
    "PQRSTUVWXYZ[\\]^_",      // 50h
    "`abcdefghijklmno",       // 60h
    "pqrstuvwxyz{|}~⌂",       // 70h
    "ÇüéâäàåçêëèïîìÄÅ",       // 80h
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 90h
    "áíóúñÑªº¿⌐¬½¼¡«»",       // A0h
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // B0h
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // C0h
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // D0h
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // E0h
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // F0h
};

// The characters of a UTF-8 string, each as its bytes.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.emplace_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

// Every byte shows as its glyph, and every glyph typed enters its byte (the
// blank of 00h is the typed blank, 20h).
TEST(CodePage437, EveryByteShowsAsItsGlyphAndEveryGlyphTypedEntersItsByte) {
  for (std::size_t row = 0; row < 16; ++row) {
    const std::vector<std::string> glyphs = Characters(kGlyphRows[row]);
    ASSERT_EQ(glyphs.size(), 16u) << kGlyphRows[row];
    for (std::size_t column = 0; column < 16; ++column) {
      const auto byte = static_cast<std::uint8_t>(row * 16 + column);
      const std::uint16_t typed = byte == 0x00 ? 0x20 : byte;
      EXPECT_EQ(Cp437Utf8(byte), glyphs[column]) << "byte " << int{byte};
      EXPECT_EQ(Decode(glyphs[column]), std::vector<std::uint16_t>{typed})
          << "glyph " << glyphs[column] << " of byte " << int{byte};
    }
  }
}

}  // namespace
}  // namespace morvalen::machine
