// The DOS calls of one operation may share what they saw of the host's
// directories; the next operation looks again. These cases change the host
// between operations and within one through the machine itself.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

// Opens and reads `path` as one operation: a failed open, then the open.
std::string ReadAsOneOperation(Dos& dos, std::string_view path) {
  const DosStep step(dos);
  (void)dos.Open("C:\\WORK\\NONE.TXT", 0x00);
  return testing::ReadThroughDos(dos, path);
}

TEST(OperationSteps, EachOperationSeesTheHostAsItIsNow) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("work/a.txt", "lower");
  machine.Settle("");
  machine.Settle("work");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\A.TXT"), "lower");

  // Another process puts an exact-named directory beside the case variant:
  // the path now leads to another directory than the one it first reached.
  machine.WriteFile("WORK/A.TXT", "exact");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\A.TXT"), "error 3");
  machine.Settle("");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\A.TXT"), "error 3");

  std::filesystem::remove_all(machine.HostPath("WORK"));
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\A.TXT"), "lower");

  // A file put into the directory by another process, and one that is
  // there only under another case.
  machine.WriteFile("work/B.TXT", "outside");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\B.TXT"), "outside");
  machine.WriteFile("work/c.txt", "cased");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\C.TXT"), "cased");

  // An inner step ends nothing of the outer one; the outer one's end does.
  {
    const DosStep outer(dos);
    { const DosStep inner(dos); }
    EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\B.TXT"), "outside");
  }
  std::filesystem::remove(machine.HostPath("work/B.TXT"));
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\B.TXT"), "error 2");

  std::filesystem::rename(machine.HostPath("work"), machine.HostPath("elsewhere"));
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\A.TXT"), "error 3");
}

// Within one operation the machine's own creates and deletes are seen by its
// later calls, also in a directory found by case.
TEST(OperationSteps, OwnChangesAreSeenWithinTheOperation) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("work/keep.txt", "k");
  machine.Settle("");
  machine.Settle("work");
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  const std::uint8_t record[2] = {'o', 'k'};

  const DosStep step(dos);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_FALSE(dos.Open("C:\\WORK\\NEW.TXT", 0x02));
    const auto created = dos.Create("C:\\WORK\\NEW.TXT", 0);
    ASSERT_TRUE(created);
    EXPECT_TRUE(dos.Write(created.value, record));
    EXPECT_TRUE(dos.Close(created.value));
    EXPECT_TRUE(std::filesystem::exists(machine.HostPath("work/NEW.TXT")));
    const auto opened = dos.Open("C:\\WORK\\NEW.TXT", 0x02);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(dos.Close(opened.value));
    EXPECT_TRUE(dos.FindFirst("C:\\WORK\\NEW.TXT", 0));
    EXPECT_TRUE(dos.Delete("C:\\WORK\\NEW.TXT"));
    EXPECT_FALSE(dos.FindFirst("C:\\WORK\\NEW.TXT", 0));
    EXPECT_FALSE(dos.Delete("C:\\WORK\\NEW.TXT"));
    EXPECT_FALSE(std::filesystem::exists(machine.HostPath("work/NEW.TXT")));
  }
  EXPECT_TRUE(std::filesystem::exists(machine.HostPath("work/keep.txt")));
}

// A delete after a search for the same exact name in one operation goes by
// what the search saw of a regular file; a link is never followed, and the
// next operation looks at the file again.
TEST(OperationSteps, DeleteAfterSearchJudgesTheEntryAsItIsInThisOperation) {
  namespace fs = std::filesystem;
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  machine.WriteFile("work/A.TXT", "a");
  machine.WriteFile("work/target.txt", "t");
  fs::permissions(machine.HostPath("work/target.txt"),
                  fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink("target.txt", machine.HostPath("work/LINK.TXT"));
  machine.Settle("");
  machine.Settle("work");
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);

  // A search in one operation; the file made read-only before the next.
  {
    const DosStep step(dos);
    EXPECT_TRUE(dos.FindFirst("C:\\WORK\\A.TXT", 0));
  }
  fs::permissions(machine.HostPath("work/A.TXT"), fs::perms::owner_read);
  {
    const DosStep step(dos);
    const DosStatus deleted = dos.Delete("C:\\WORK\\A.TXT");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(deleted.error, DosError::kAccessDenied);
  }
  EXPECT_TRUE(fs::exists(machine.HostPath("work/A.TXT")));

  // A link is not a regular file: the search does not report it, and the
  // delete removes the link itself, never its target.
  {
    const DosStep step(dos);
    EXPECT_EQ(dos.FindFirst("C:\\WORK\\LINK.TXT", 0).error, DosError::kNoMoreFiles);
    EXPECT_TRUE(dos.Delete("C:\\WORK\\LINK.TXT"));
  }
  EXPECT_FALSE(fs::is_symlink(machine.HostPath("work/LINK.TXT")));
  EXPECT_TRUE(fs::exists(machine.HostPath("work/target.txt")));

  // Writable again: search and delete in one operation.
  fs::permissions(machine.HostPath("work/A.TXT"), fs::perms::owner_all);
  {
    const DosStep step(dos);
    EXPECT_TRUE(dos.FindFirst("C:\\WORK\\A.TXT", 0));
    EXPECT_TRUE(dos.Delete("C:\\WORK\\A.TXT"));
  }
  EXPECT_FALSE(fs::exists(machine.HostPath("work/A.TXT")));
}

}  // namespace
}  // namespace morvalen::machine
