// Entries that another process makes or swaps after the machine has looked
// a name up and before it opens or creates it. Within one operation the
// directory's listing is taken as it was at the operation's start, so the
// gap is real here: the look-up tells of no entry (or of a plain file), and
// the host's answer at the open or create decides. Such an entry is judged
// as an existing one: a link is never followed, a FIFO never opened, and
// what they lead to stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedMachine;

// Each is refused with "access denied" and left as it is.
struct LateEntry {
  const char* what;
  std::function<void(ScriptedMachine&, const fs::path&)> make;  // at this path
};

void MakeLink(ScriptedMachine& machine, const fs::path& at) {
  fs::create_symlink(machine.HostPath("outside"), at);
}

void MakeFifo(ScriptedMachine&, const fs::path& at) {
  ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
}

const LateEntry kLateEntries[] = {
    {"a link to a file elsewhere", MakeLink},
    {"a FIFO", MakeFifo},
};

// An entry that appears where the look-up found none.
TEST(LateEntries, AppearingBeforeTheCreateIsJudgedAsExisting) {
  for (const LateEntry& c : kLateEntries) {
    SCOPED_TRACE(c.what);
    ScriptedMachine machine;
    machine.WriteFile("outside", "not to be touched");
    machine.WriteFile("WORK/KEEP", "k");
    Dos& dos = machine.dos();
    EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\KEEP"), "k");  // WORK is known
    const DosStep step(dos);
    EXPECT_EQ(dos.Open("C:\\WORK\\_T001.TMP", 0x02).error, DosError::kFileNotFound);
    c.make(machine, machine.HostPath("WORK/_T001.TMP"));
    EXPECT_EQ(dos.Create("C:\\WORK\\_T001.TMP", 0).error, DosError::kAccessDenied);
    EXPECT_EQ(machine.ReadFile("outside"), "not to be touched");
    EXPECT_TRUE(machine.Exists("WORK/_T001.TMP"));
  }
}

// A plain file that appears is an existing file: the create replaces it,
// as a create of any existing file does.
TEST(LateEntries, APlainFileAppearingIsReplaced) {
  ScriptedMachine machine;
  machine.WriteFile("WORK/KEEP", "k");
  Dos& dos = machine.dos();
  EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\KEEP"), "k");  // WORK is known
  const DosStep step(dos);
  EXPECT_EQ(dos.Open("C:\\WORK\\_T001.TMP", 0x02).error, DosError::kFileNotFound);
  machine.WriteFile("WORK/_T001.TMP", "came meanwhile");
  const auto created = dos.Create("C:\\WORK\\_T001.TMP", 0);
  ASSERT_TRUE(created);
  EXPECT_TRUE(dos.Close(created.value));
  EXPECT_EQ(machine.ReadFile("WORK/_T001.TMP"), "");
}

// The file the look-up found by case is swapped for another entry before
// the open: read-only opens too, which would wait on a FIFO.
TEST(LateEntries, SwappedBeforeTheOpenIsJudgedAsExisting) {
  for (const LateEntry& c : kLateEntries) {
    SCOPED_TRACE(c.what);
    ScriptedMachine machine;
    machine.WriteFile("outside", "not to be touched");
    machine.WriteFile("WORK/f.txt", "the file");
    Dos& dos = machine.dos();
    const DosStep step(dos);
    EXPECT_EQ(testing::ReadThroughDos(dos, "C:\\WORK\\F.TXT"), "the file");
    fs::remove(machine.HostPath("WORK/f.txt"));
    c.make(machine, machine.HostPath("WORK/f.txt"));
    EXPECT_EQ(dos.Open("C:\\WORK\\F.TXT", 0x00).error, DosError::kAccessDenied);
    EXPECT_EQ(machine.ReadFile("outside"), "not to be touched");
  }
}

}  // namespace
}  // namespace morvalen::machine
