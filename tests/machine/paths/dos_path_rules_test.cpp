// Why the run-time's reading of a name refuses it: the fault, and the
// component of the name as it was given. (That the reading accepts and
// refuses exactly what the run-time does is checked beside NormalizePath.)
#include "machine/paths/dos_path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace morvalen::machine {
namespace {

TEST(DosPathRules, NamesTheComponentAtFaultAndWhy) {
  struct Case {
    std::string name;
    DosNameFault fault;
    std::string component;
    char character = 0;
  };
  const std::string deep = "C:\\" + std::string(15, 'a') + [] {
    std::string more;
    for (int i = 0; i < 14; ++i) more += "\\abcdefgh";
    return more;
  }();
  const Case cases[] = {
      {"C:\\TMP\\a+b\\x", DosNameFault::kRefusedCharacter, "a+b", '+'},
      {"C:\\TMP\\a\x1B[2J", DosNameFault::kRefusedCharacter, "a\x1B[2J", '\x1B'},
      {"/tmp/x:y", DosNameFault::kRefusedCharacter, "x:y", ':'},
      {"/home/me/.cache/x", DosNameFault::kLeadingDot, ".cache"},
      {"C:\\...", DosNameFault::kLeadingDot, "..."},
      {"/tmp/a.b.c", DosNameFault::kSecondDot, "a.b.c"},
      {"/home/me/Documents.old", DosNameFault::kDotAfterLongName, "Documents.old"},
      {"C:\\a\\..\\..", DosNameFault::kAboveRoot, ".."},
      {deep, DosNameFault::kTooLong, "abcdefgh"},
      {"q:x", DosNameFault::kNoCurrentDirectory, ""},
      {"/tmp/my dir/\xC3\xBCn\xC3\xAF", DosNameFault::kNone, ""},
  };
  std::array<std::optional<std::string>, kDriveCount> mounts{};
  mounts[2] = "/";
  const DriveMounts drives(mounts, "/work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DosPathReading reading = ReadDosPath(c.name, drives, 2);
    EXPECT_EQ(reading.fault, c.fault);
    EXPECT_EQ(reading.component, c.component);
    EXPECT_EQ(reading.character, c.character);
  }
}

}  // namespace
}  // namespace morvalen::machine
