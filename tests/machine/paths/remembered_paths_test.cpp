// The machine remembers how the directory part of a path resolved, and a
// directory index of the names in it. These cases change the host behind
// the machine's back between calls and expect every call to see the host as
// it is now.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

TEST(RememberedPaths, ADirectoryResolvedByCaseStaysTheOneReached) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("work/a.txt", "lower");
  machine.Settle("");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "lower");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "lower");  // from memory

  // An exact name beside the case variant would lead to another directory.
  machine.WriteFile("WORK/A.TXT", "exact");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "error 3");
  machine.Settle("");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "error 3");

  std::filesystem::remove_all(machine.HostPath("WORK"));
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "lower");
  machine.Settle("");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "lower");

  std::filesystem::rename(machine.HostPath("work"), machine.HostPath("elsewhere"));
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\A.TXT"), "error 3");
}

// The remembered directory "TOP\DATA" was found by its exact bytes; then the
// host renames it to "data" inside "top", which leaves every stamp the
// memory holds unchanged. Each file service must still find the directory.
TEST(RememberedPaths, EveryFileServiceFollowsADirectoryRenamedUnderneath) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  const std::uint8_t record[4] = {'n', 'e', 'w', '!'};

  const struct {
    const char* what;
    std::function<void()> service;
    std::function<void()> check;
  } services[] = {
      {"3Dh open", [&] { EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\TOP\\DATA\\F.TXT"), "old"); },
       [] {}},
      {"3Ch create",
       [&] {
         const auto created = dos.Create("C:\\TOP\\DATA\\G.TXT", 0);
         ASSERT_TRUE(created);
         EXPECT_TRUE(dos.Write(created.value, record));
         EXPECT_TRUE(dos.Close(created.value));
       },
       [&] {
         EXPECT_EQ(machine.ReadFile("top/data/G.TXT"), "new!");
         EXPECT_FALSE(machine.Exists("top/DATA"));
       }},
      {"4Eh find first",
       [&] {
         ASSERT_TRUE(dos.FindFirst("C:\\TOP\\DATA\\F.TXT", 0));
         EXPECT_STREQ(reinterpret_cast<const char*>(area.data() + kFindNameOffset), "F.TXT");
       },
       [] {}},
      {"41h delete", [&] { EXPECT_TRUE(dos.Delete("C:\\TOP\\DATA\\F.TXT")); },
       [&] { EXPECT_FALSE(machine.Exists("top/data/F.TXT")); }},
  };
  machine.WriteFile("top/DATA/F.TXT", "old");
  for (const auto& service : services) {
    SCOPED_TRACE(service.what);
    if (!machine.Exists("top/DATA")) {
      std::filesystem::rename(machine.HostPath("top/data"), machine.HostPath("top/DATA"));
    }
    machine.Settle("");
    machine.Settle("top");
    EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\TOP\\DATA\\F.TXT"),
              "old");  // remembered: exact bytes
    std::filesystem::rename(machine.HostPath("top/DATA"), machine.HostPath("top/data"));
    machine.Settle("top");
    service.service();
    service.check();
  }
}

TEST(RememberedPaths, AFileJustCreatedStillCountsForSharing) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const auto created = dos.Create("C:\\SHARED.TXT", 0);
  ASSERT_TRUE(created);
  // Deny all (sharing 1) while the created handle is open: refused.
  const auto denied = dos.Open("C:\\SHARED.TXT", 0x12);
  EXPECT_EQ(denied.error, DosError::kAccessDenied);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kSharingViolation);
  ASSERT_TRUE(dos.Close(created.value));
  const auto opened = dos.Open("C:\\SHARED.TXT", 0x12);
  EXPECT_TRUE(opened);
}

// A listed directory whose parent is moved away and replaced by another of
// the same name: neither the old one's listing nor the new one answers.
TEST(RememberedPaths, AListingDoesNotOutliveADirectoryReplacedAboveIt) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("top/DATA/first.txt", "first");
  machine.Settle("");
  machine.Settle("top");
  machine.Settle("top/DATA");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\TOP\\DATA\\FIRST.TXT"), "first");  // by case: listed
  std::filesystem::rename(machine.HostPath("top"), machine.HostPath("old"));
  machine.WriteFile("top/DATA/second.txt", "second");
  machine.Settle("");
  machine.Settle("top");
  machine.Settle("top/DATA");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\TOP\\DATA\\SECOND.TXT"), "error 3");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\TOP\\DATA\\FIRST.TXT"), "error 3");
}

// Paths in one directory one after another, with "." and ".." around them:
// each reaches the file its own components name.
TEST(RememberedPaths, PathsInOneDirectoryAndAroundItReachTheirOwnFiles) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("D/A.TXT", "a");
  machine.WriteFile("D/B.TXT", "b");
  machine.WriteFile("TOP.TXT", "top");
  const struct {
    const char* path;
    const char* read;
  } cases[] = {
      {"C:\\D\\A.TXT", "a"},         {"C:\\D\\B.TXT", "b"},         {"C:\\D\\..", "error 3"},
      {"C:\\D\\..\\TOP.TXT", "top"}, {"C:\\D\\A.TXT", "a"},         {"C:\\D\\SUB\\..\\B.TXT", "b"},
      {"C:\\D\\.\\A.TXT", "a"},      {"C:\\D\\TOP.TXT", "error 2"}, {"C:/D/B.TXT", "b"},
      {"C:\\D\\", "error 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::ReadThroughDos(dos, c.path), c.read) << c.path;
}

}  // namespace
}  // namespace morvalen::machine
