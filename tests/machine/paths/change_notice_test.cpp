// Other processes change the host between the machine's operations: each
// operation sees the host as it is now, whether the machine is told of
// changes by watches or looks at stamps; a directory of the path is the one
// the path first reached, or the path is not found. One table, run both
// ways.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "machine/paths/change_notices.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {

namespace {

namespace fs = std::filesystem;
using testing::ScriptedMachine;

// One operation of the run-time: a look at `path` and then the read.
std::string ReadAsOneOperation(Dos& dos, std::string_view path) {
  const DosStep step(dos);
  return testing::ReadThroughDos(dos, path);
}

struct ChangeCase {
  const char* what;
  std::function<void(ScriptedMachine&)> before;  // the host before the first read
  const char* path;
  const char* first;
  std::function<void(ScriptedMachine&)> change;  // another process, between reads
  const char* second;
};

const ChangeCase kChanges[] = {
    {"a file made in the directory", [](ScriptedMachine& m) { m.WriteFile("work/keep", "k"); },
     "C:\\WORK\\NEW.TXT", "error 2", [](ScriptedMachine& m) { m.WriteFile("work/NEW.TXT", "new"); },
     "new"},
    {"a file made in another case", [](ScriptedMachine& m) { m.WriteFile("work/keep", "k"); },
     "C:\\WORK\\NEW.TXT", "error 2",
     [](ScriptedMachine& m) { m.WriteFile("work/new.txt", "cased"); }, "cased"},
    {"a file removed", [](ScriptedMachine& m) { m.WriteFile("work/old.txt", "old"); },
     "C:\\WORK\\OLD.TXT", "old", [](ScriptedMachine& m) { fs::remove(m.HostPath("work/old.txt")); },
     "error 2"},
    {"a second case variant makes the name ambiguous",
     [](ScriptedMachine& m) { m.WriteFile("work/twin.txt", "one"); }, "C:\\WORK\\TWIN.TXT", "one",
     [](ScriptedMachine& m) { m.WriteFile("work/Twin.txt", "two"); }, "error 2"},
    {"a directory renamed", [](ScriptedMachine& m) { m.WriteFile("top/data/f.txt", "f"); },
     "C:\\TOP\\DATA\\F.TXT", "f",
     [](ScriptedMachine& m) { fs::rename(m.HostPath("top/data"), m.HostPath("top/gone")); },
     "error 3"},
    {"a directory replaced", [](ScriptedMachine& m) { m.WriteFile("top/data/f.txt", "old"); },
     "C:\\TOP\\DATA\\F.TXT", "old",
     [](ScriptedMachine& m) {
       fs::rename(m.HostPath("top/data"), m.HostPath("top/was"));
       m.WriteFile("top/data/f.txt", "new");
     },
     "error 3"},
    {"a directory above replaced", [](ScriptedMachine& m) { m.WriteFile("top/data/f.txt", "old"); },
     "C:\\TOP\\DATA\\F.TXT", "old",
     [](ScriptedMachine& m) {
       fs::rename(m.HostPath("top"), m.HostPath("was"));
       m.WriteFile("top/data/F.txt", "new");
     },
     "error 3"},
    {"a link on the path removed",
     [](ScriptedMachine& m) {
       m.WriteFile("real/data/f.txt", "f");
       fs::create_directory_symlink(m.HostPath("real"), m.HostPath("link"));
     },
     "C:\\LINK\\DATA\\F.TXT", "f", [](ScriptedMachine& m) { fs::remove(m.HostPath("link")); },
     "error 3"},
    {"a directory removed", [](ScriptedMachine& m) { m.WriteFile("top/data/f.txt", "f"); },
     "C:\\TOP\\DATA\\F.TXT", "f", [](ScriptedMachine& m) { fs::remove_all(m.HostPath("top")); },
     "error 3"},
    {"an exact name beside the case variant",
     [](ScriptedMachine& m) { m.WriteFile("work/a.txt", "lower"); }, "C:\\WORK\\A.TXT", "lower",
     [](ScriptedMachine& m) { m.WriteFile("WORK/A.TXT", "exact"); }, "error 3"},
};

class ChangesSeen : public ::testing::TestWithParam<ChangeNotice> {};

TEST_P(ChangesSeen, AtTheNextOperation) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.what);
    ScriptedMachine machine({.changeNotice = GetParam()});
    c.before(machine);
    EXPECT_EQ(ReadAsOneOperation(machine.dos(), c.path), c.first);
    c.change(machine);
    EXPECT_EQ(ReadAsOneOperation(machine.dos(), c.path), c.second);
  }
}

// Operations that go by exact names alone need nothing the watches tell;
// what other processes did meanwhile is taken in, in its order, by the next
// look-up that needs the directory's listing.
TEST_P(ChangesSeen, AfterOperationsOnExactNames) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  machine.WriteFile("work/KEEP.TXT", "k");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\NEW.TXT"), "error 2");
  machine.WriteFile("work/new.txt", "first");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\KEEP.TXT"), "k");
  fs::remove(machine.HostPath("work/new.txt"));
  machine.WriteFile("work/New.Txt", "second");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\KEEP.TXT"), "k");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\NEW.TXT"), "second");
  machine.WriteFile("work/nEW.txt", "third");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\KEEP.TXT"), "k");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\NEW.TXT"), "error 2");  // two variants
}

// More changes than the watch queue holds: the machine starts again from
// the host and still sees every file.
TEST_P(ChangesSeen, AfterTheWatchQueueOverflows) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  machine.WriteFile("work/first.txt", "1");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\FIRST.TXT"), "1");
  const fs::path work = machine.HostPath("work");
  for (int i = 0; i < 17000; ++i) {
    const std::string name = (work / ("f" + std::to_string(i))).string();
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(name.c_str());
  }
  machine.WriteFile("work/later.txt", "2");
  fs::remove(work / "first.txt");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\LATER.TXT"), "2");
  EXPECT_EQ(ReadAsOneOperation(machine.dos(), "C:\\WORK\\FIRST.TXT"), "error 2");
}

// The watch reports the machine's own create and delete again; what another
// process does meanwhile still counts: a file made beside the created one
// before the watch reports it, the created file removed and made again in
// another case.
TEST_P(ChangesSeen, AfterTheMachinesOwnChangesToTheSameName) {
  ScriptedMachine machine({.changeNotice = GetParam()});
  Dos& dos = machine.dos();
  machine.WriteFile("work/KEEP.TXT", "k");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\OWN.TXT"), "error 2");
  {
    const DosStep step(dos);
    EXPECT_EQ(dos.Open("C:\\WORK\\OWN.TXT", 0x02).error, DosError::kFileNotFound);
    machine.WriteFile("work/beside.txt", "beside");
    const auto created = dos.Create("C:\\WORK\\OWN.TXT", 0);
    ASSERT_TRUE(created);
    EXPECT_TRUE(dos.Close(created.value));
  }
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\BESIDE.TXT"), "beside");
  fs::remove(machine.HostPath("work/OWN.TXT"));
  machine.WriteFile("work/own.txt", "theirs");
  EXPECT_EQ(ReadAsOneOperation(dos, "C:\\WORK\\OWN.TXT"), "theirs");
}

INSTANTIATE_TEST_SUITE_P(Notice, ChangesSeen, BothNotices(), NoticeName);

}  // namespace
}  // namespace morvalen::machine
