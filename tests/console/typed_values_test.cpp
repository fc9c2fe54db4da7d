// Typed lines and what the count dialogue makes of them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/input_items.h"
#include "console/item_scanner.h"
#include "console_fixture.h"

namespace morvalen {
namespace {

using testing::ConsoleRig;

constexpr std::array<std::uint8_t, 4> kCountList{0x02, 0x00, 0x00, 0x02};

struct Typed {
  std::string line;
  std::int16_t value;   // when the line is accepted
  const char* message;  // nullptr: accepted; "": "Redo from start" alone
};

TEST(TypedValues, EveryLineOfTheTable) {
  const Typed table[] = {
      {"", 0, nullptr},
      {"    ", 0, nullptr},
      {"7", 7, nullptr},
      {"  +7  ", 7, nullptr},
      {"- 12", -12, nullptr},
      {"1 2", 12, nullptr},
      {"32767", 32767, nullptr},
      {"-32768", -32768, nullptr},
      {"32768", 0, "Overflow"},
      {"-32769", 0, "Overflow"},
      {"70000", 0, "Overflow"},
      {"1E3", 1000, nullptr},
      {"1D2", 100, nullptr},
      {"1E5", 0, "Overflow"},
      {"5E", 5, nullptr},
      {"1E-400", 0, nullptr},
      {".", 0, nullptr},
      {"&HFFFF", -1, nullptr},
      {"&H10000", 0, "Overflow"},
      {"&O777", 511, nullptr},
      {"&777", 511, nullptr},
      {"&H-1", -1, nullptr},
      {"&", 0, nullptr},
      {"7%", 7, nullptr},
      {"7#", 7, nullptr},
      {"70000%", 0, "Type mismatch"},
      {"2.5%", 0, "Type mismatch"},
      {"2.5&", 0, "Type mismatch"},
      {"5,", 0, ""},
      {"5,6", 0, ""},
      {"5 x", 0, ""},
      {"1.2.3", 0, ""},
      {"abc", 0, ""},
      // Rounding, halves to the even neighbour.
      {"2.5", 2, nullptr},
      {"3.5", 4, nullptr},
      {"-2.5", -2, nullptr},
      {"32767.5", 0, "Overflow"},
      {"-32768.5", -32768, nullptr},
  };
  for (const Typed& t : table) {
    ConsoleRig rig({.output = true, .input = true, .inputBytes = t.line + "\r" + "99\r"});
    std::int16_t value = -999;
    InputItems(rig.rt, "", kCountList);
    TakeInputInteger(rig.rt, value);
    EndInput(rig.rt);
    std::string expected = "? " + t.line + "\r\n";
    if (t.message == nullptr) {
      EXPECT_EQ(value, t.value) << '"' << t.line << '"';
    } else {
      EXPECT_EQ(value, 99) << '"' << t.line << '"';
      if (*t.message != '\0') expected += std::string("\r\n") + t.message;
      expected += "\r\nRedo from start\r\n? 99\r\n";
    }
    EXPECT_EQ(rig.out(), expected) << '"' << t.line << '"';
    EXPECT_FALSE(rig.rt.errors.inputErrorTrap);
  }
}

ScannedItem Scan(std::string_view text) {
  return ScanInteger(std::span<const std::uint8_t>(
                         reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     0);
}

TEST(ItemScanner, NumberForms) {
  struct Case {
    const char* text;
    std::uint16_t error;
    std::int16_t value;
  };
  const Case cases[] = {
      // Hexadecimal and octal: case, sign after the prefix, 32-bit patterns.
      {"&hff", 0, 255},
      {"&o-10", 0, -8},
      {"&H8000", 0, -32768},
      {"&HFFFFFFFF", 0, -1},
      {"&HFFFF8000", 0, -32768},
      {"&HFFFF7FFF", 6, 0},
      {"&H000000001", 0, 1},     // leading zeros do not count
      {"&H100000000", 6, 0},     // a 33rd bit
      {"&O37777777777", 0, -1},  // 32 bits of octal
      {"&O40000000000", 6, 0},
      {"&HFFFF&", 6, 0},  // the & suffix reads the pattern as 32 bits: 65535
      {"&HFFFF%", 0, -1},
      {"&%", 13, 0},   // no digit
      {"&H 1", 0, 0},  // no blanks inside: the digit is left over
      // Decimal: blanks inside, point, exponent bounds, 18 digits.
      {"\t1\n2 3 ", 0, 123},
      {"1 . 5", 0, 2},
      {"12345678901234567890E-15", 0, 12346},  // 18 digits used, then scaled
      {"0.000000000000000000000000000001E30", 0, 1},
      {"100000000000000000000000E-20", 0, 1000},  // 1E23, all digits counted
      {"1E308", 6, 0},
      {"1.8E308", 6, 0},
      {"1E99999999999", 6, 0},
      {"1E-99999999999", 0, 0},
      {"0E99999", 0, 0},
      {"E5", 0, 0},
      {"-", 0, 0},
      {"1E+3!", 0, 1000},
      {"7 %", 0, 7},  // blanks before a suffix of a decimal number
      {"32767&", 0, 32767},
      {"32768&", 6, 0},
      {"3000000000&", 13, 0},
      {"1E2%", 13, 0},
      {"2.4", 0, 2},
      {"-0.5", 0, 0},
      {"1.5", 0, 2},
  };
  for (const Case& c : cases) {
    const ScannedItem item = Scan(c.text);
    EXPECT_EQ(item.error, c.error) << c.text;
    if (c.error == 0) {
      EXPECT_EQ(item.value, c.value) << c.text;
    }
  }
}

TEST(ItemScanner, ReturnsTheNextCharacterUpperCasedAfterBlanks) {
  const ScannedItem item = Scan("12  x,3");
  EXPECT_EQ(item.value, 12);
  EXPECT_EQ(item.nextChar, 'X');
  EXPECT_EQ(item.next, 4u);
  const ScannedItem hex = Scan("&H1 \t,");
  EXPECT_EQ(hex.nextChar, ',');
  EXPECT_EQ(hex.next, 5u);
  // The line ends at its NUL.
  const std::array<std::uint8_t, 4> withNul{'4', 0, '5', 0};
  const ScannedItem ended = ScanInteger(withNul, 0);
  EXPECT_EQ(ended.value, 4);
  EXPECT_EQ(ended.nextChar, 0);
}

}  // namespace
}  // namespace morvalen
