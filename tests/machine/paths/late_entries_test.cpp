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
#include <fstream>
#include <functional>
#include <string>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedMachine;

// A link or a FIFO is refused with "access denied" and left as it is; a
// plain file is an existing file, which a create replaces as it replaces
// any existing file.
struct LateEntry {
  const char* what;
  std::function<void(ScriptedMachine&, const fs::path&)> make;  // at this path
  bool refused = true;
};

void MakeLink(ScriptedMachine& machine, const fs::path& at) {
  fs::create_symlink(machine.HostPath("outside"), at);
}

void MakeFifo(ScriptedMachine&, const fs::path& at) {
  ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
}

void MakeFile(ScriptedMachine&, const fs::path& at) {
  std::ofstream(at) << "came meanwhile";
}

const LateEntry kLateEntries[] = {
    {"a link to a file elsewhere", MakeLink},
    {"a FIFO", MakeFifo},
    {"a plain file", MakeFile, false},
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
    const auto created = dos.Create("C:\\WORK\\_T001.TMP", 0);
    EXPECT_EQ(machine.ReadFile("outside"), "not to be touched");
    if (c.refused) {
      EXPECT_EQ(created.error, DosError::kAccessDenied);
      EXPECT_TRUE(machine.Exists("WORK/_T001.TMP"));
      continue;
    }
    ASSERT_TRUE(created);
    EXPECT_TRUE(dos.Close(created.value));
    EXPECT_EQ(machine.ReadFile("WORK/_T001.TMP"), "");
  }
}

// The file the look-up found by case is swapped for another entry before
// the open: read-only opens too, which would wait on a FIFO.
TEST(LateEntries, SwappedBeforeTheOpenIsJudgedAsExisting) {
  for (const LateEntry& c : kLateEntries) {
    if (!c.refused) continue;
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
