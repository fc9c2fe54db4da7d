// A directory swapped for a link to another one in the middle of an
// operation (each directory of the path found by its exact name, so that no
// stamp of a parent tells of the swap): the calls of that operation still act in the directory the
// path first reached (they go from its descriptor), and the next operation
// finds that the path leads elsewhere. Another program's files in the
// other directory stay as they were throughout.
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <string>

#include "machine/paths/change_notices.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {

namespace {

namespace fs = std::filesystem;
using testing::ScriptedMachine;

class DirectoryIdentity : public ::testing::TestWithParam<ChangeNotice> {};

TEST_P(DirectoryIdentity, CallsActInTheDirectoryFirstReached) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  Dos& dos = machine.dos();
  machine.WriteFile("A/WORK/_T002.TMP", "mine");
  machine.WriteFile("V/WORK/_T001.TMP", "theirs 1");
  machine.WriteFile("V/WORK/_T002.TMP", "theirs 2");
  machine.WriteFile("V/WORK/_T003.TMP", "theirs 3");
  const std::uint8_t record[4] = {'n', 'e', 'w', '!'};
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\A\\WORK\\_T002.TMP"), "mine");
  {
    const DosStep step(dos);
    EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T001.TMP", 0x02).error, DosError::kFileNotFound);
    fs::rename(machine.HostPath("A"), machine.HostPath("A.OLD"));
    fs::create_directory_symlink(machine.HostPath("V"), machine.HostPath("A"));
    // Within the operation the directory is taken as it was at its start.
    EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T003.TMP", 0x02).error, DosError::kFileNotFound);
    EXPECT_TRUE(dos.Delete("C:\\A\\WORK\\_T002.TMP"));
    const auto created = dos.Create("C:\\A\\WORK\\_T001.TMP", 0);
    if (created) {
      EXPECT_TRUE(dos.Write(created.value, record));
      EXPECT_TRUE(dos.Close(created.value));
      EXPECT_EQ(machine.ReadFile("A.OLD/WORK/_T001.TMP"), "new!");
    } else {
      // Only stamps: the machine's own delete made it look again, and it
      // found the swap.
      EXPECT_EQ(GetParam(), ChangeNotice::kStamps);
      EXPECT_EQ(created.error, DosError::kPathNotFound);
    }
  }
  EXPECT_FALSE(machine.Exists("A.OLD/WORK/_T002.TMP"));
  // The next operation: the path now leads to another directory.
  EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T003.TMP", 0x02).error, DosError::kPathNotFound);
  EXPECT_EQ(dos.Create("C:\\A\\WORK\\_T003.TMP", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(dos.Delete("C:\\A\\WORK\\_T003.TMP").error, DosError::kPathNotFound);
  EXPECT_EQ(dos.FindFirst("C:\\A\\WORK\\_T003.TMP", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(machine.ReadFile("V/WORK/_T001.TMP"), "theirs 1");
  EXPECT_EQ(machine.ReadFile("V/WORK/_T002.TMP"), "theirs 2");
  EXPECT_EQ(machine.ReadFile("V/WORK/_T003.TMP"), "theirs 3");
  // Put back, the directory is itself again.
  fs::remove(machine.HostPath("A"));
  fs::rename(machine.HostPath("A.OLD"), machine.HostPath("A"));
  EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T003.TMP", 0x02).error, DosError::kFileNotFound);
}

// The directory is removed in the middle of an operation: a create in it
// finds no directory to make the file in.
TEST_P(DirectoryIdentity, ACreateInARemovedDirectoryFindsNoPath) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  Dos& dos = machine.dos();
  machine.WriteFile("A/WORK/KEEP", "k");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\A\\WORK\\KEEP"), "k");
  const DosStep step(dos);
  EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T001.TMP", 0x02).error, DosError::kFileNotFound);
  fs::remove_all(machine.HostPath("A/WORK"));
  EXPECT_EQ(dos.Create("C:\\A\\WORK\\_T001.TMP", 0).error, DosError::kPathNotFound);
}

// The machine gives up the descriptors it holds (as when the host has no
// descriptor left for a file): the directory still keeps its identity,
// checked by stat from then on.
TEST_P(DirectoryIdentity, HoldsWithoutDescriptors) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  Dos& dos = machine.dos();
  machine.WriteFile("A/WORK/_T001.TMP", "mine");
  machine.WriteFile("V/WORK/_T001.TMP", "theirs");
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\A\\WORK\\_T001.TMP"), "mine");
  EXPECT_TRUE(machine.host().GiveUpOwnDescriptors(EMFILE));
  fs::rename(machine.HostPath("A"), machine.HostPath("A.OLD"));
  fs::create_directory_symlink(machine.HostPath("V"), machine.HostPath("A"));
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\A\\WORK\\_T001.TMP"), "error 3");
  EXPECT_EQ(dos.Delete("C:\\A\\WORK\\_T001.TMP").error, DosError::kPathNotFound);
  EXPECT_EQ(machine.ReadFile("V/WORK/_T001.TMP"), "theirs");
}

// One path asked about again and again in one operation comes to what it
// came to only while nothing the operation saw of its directory was
// dropped: with stamps alone, the machine's own create makes the next call
// look again and find the swap (a watched directory is taken as it was at
// the start of the operation); and once the descriptors are given up, the
// calls act by path.
TEST_P(DirectoryIdentity, TheSamePathIsLookedAtAgainOnceTheStepLetsGo) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  Dos& dos = machine.dos();
  machine.WriteFile("A/WORK/KEEP", "mine");
  machine.WriteFile("V/WORK/KEEP", "theirs");
  {
    const DosStep step(dos);
    EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T001.TMP", 0x02).error, DosError::kFileNotFound);
    const auto created = dos.Create("C:\\A\\WORK\\_T001.TMP", 0);
    ASSERT_TRUE(created);
    EXPECT_TRUE(dos.Close(created.value));
    fs::rename(machine.HostPath("A"), machine.HostPath("A.OLD"));
    fs::create_directory_symlink(machine.HostPath("V"), machine.HostPath("A"));
    const auto opened = dos.Open("C:\\A\\WORK\\_T001.TMP", 0x02);
    if (GetParam() == ChangeNotice::kStamps) {
      EXPECT_EQ(opened.error, DosError::kPathNotFound);
    } else {
      ASSERT_TRUE(opened);
      EXPECT_TRUE(dos.Close(opened.value));
    }
  }
  fs::remove(machine.HostPath("A"));
  fs::rename(machine.HostPath("A.OLD"), machine.HostPath("A"));
  {
    const DosStep step(dos);
    EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T002.TMP", 0x02).error, DosError::kFileNotFound);
    EXPECT_EQ(dos.Open("C:\\A\\WORK\\_T002.TMP", 0x02).error, DosError::kFileNotFound);
    EXPECT_TRUE(machine.host().GiveUpOwnDescriptors(EMFILE));
    const auto created = dos.Create("C:\\A\\WORK\\_T002.TMP", 0);
    ASSERT_TRUE(created);
    EXPECT_TRUE(dos.Close(created.value));
  }
  EXPECT_TRUE(machine.Exists("A/WORK/_T001.TMP"));
  EXPECT_TRUE(machine.Exists("A/WORK/_T002.TMP"));
  EXPECT_FALSE(machine.Exists("V/WORK/_T001.TMP"));
  EXPECT_FALSE(machine.Exists("V/WORK/_T002.TMP"));
}

INSTANTIATE_TEST_SUITE_P(Notice, DirectoryIdentity, BothNotices(), NoticeName);

}  // namespace
}  // namespace morvalen::machine
