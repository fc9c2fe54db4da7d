// Names on the host's line: quoted as the host's tools quote file names, so
// that no byte of a name acts on the terminal or breaks the line.
#include "machine/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace morvalen::machine {
namespace {

TEST(QuoteName, EscapesWhatWouldActOnTheTerminal) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      // Printable names stay as they are, UTF-8 and blanks included.
      {"/tmp/x", "/tmp/x"},
      {"/tmp/my dir", "/tmp/my dir"},
      {"/tmp/\xC3\xBCn\xC3\xAF", "/tmp/\xC3\xBCn\xC3\xAF"},
      {"/tmp/\xE2\x82\xAC\xF0\x9F\x98\x80", "/tmp/\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"/tmp/it's", "/tmp/it's"},
      // C0 controls, DEL, C1 controls and bytes that are not UTF-8.
      {"/tmp/c\x1B[2J", "'/tmp/c'$'\\033''[2J'"},
      {"a\rb\nc\td", "'a'$'\\r''b'$'\\n''c'$'\\t''d'"},
      {"\x07\x08\x0B\x0C", "$'\\a\\b\\v\\f'"},
      {"x\x7F", "'x'$'\\177'"},
      {"x\xC2\x9B", "'x'$'\\302\\233'"},
      {"x\xFF", "'x'$'\\377'"},
      {"x\xC3", "'x'$'\\303'"},
      {"x\xC0\xAF", "'x'$'\\300\\257'"},
      {"x\xE0\x80\xAF", "'x'$'\\340\\200\\257'"},
      {"x\xED\xA0\x80", "'x'$'\\355\\240\\200'"},
      // A quote inside a name that is quoted stands outside the quotes.
      {"it's\n", "'it'\\''s'$'\\n'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteName(c.name), c.quoted) << c.quoted;
}

TEST(QuoteName, NoByteBelowBlankOrDelSurvives) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string quoted = QuoteName(all);
  for (const char c : quoted) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << static_cast<int>(byte);
  }
}

}  // namespace
}  // namespace morvalen::machine
