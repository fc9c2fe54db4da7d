// Host failures become DOS results. Each condition is made for real where
// the host allows it (root can mount small tmpfs file systems, also
// read-only ones); the rest of the table is checked on the mapping itself.
#include "machine/disk/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/process/host_process.h"
#include "support/scripted_machine.h"
#include "support/tmpfs_mount.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

// Drives DOS calls against real host conditions and checks the result, the extended error and what
// is left on the host. A failed call leaves its detail for GetExtendedError, which is therefore
// read before another call can replace it. Conditions that need a small or read-only file system
// mount a tmpfs and skip the test without one, and MapHostError is checked directly as a table.
// The Sharing tests turn to conflicts between handles of one process, where the host itself
// reports no error.
TEST(HostErrors, MissingPiecesOfAPath) {
  ScriptedMachine machine;
  // With TMP present and NODIR absent, the same missing file name tells a missing file from a
  // missing directory. The host reports ENOENT for both, and the table further down maps ENOENT to
  // kFileNotFound, so the path has to be looked at as well.
  machine.MakeDirectory("TMP");
  Dos& dos = machine.dos();
  EXPECT_EQ(dos.Open("C:\\TMP\\NONE.TMP", 2).error, DosError::kFileNotFound);
  EXPECT_EQ(dos.Open("C:\\NODIR\\NONE.TMP", 2).error, DosError::kPathNotFound);
  EXPECT_EQ(dos.Create("C:\\NODIR\\NEW.TMP", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(dos.Delete("C:\\TMP\\NONE.TMP").error, DosError::kFileNotFound);
  EXPECT_EQ(dos.Delete("C:\\NODIR\\NONE.TMP").error, DosError::kPathNotFound);
  // The extended error belongs to the last call that failed, here the delete in NODIR.
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kPathNotFound);
  // A directory opened or deleted as a file is refused.
  EXPECT_EQ(dos.Open("C:\\TMP", 0).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Delete("C:\\TMP").error, DosError::kAccessDenied);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kAccessDenied);
}

TEST(HostErrors, AFileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  // Leaves read bits for owner and group and no write bit for anyone. The host would let root
  // write to such a file all the same, so as root the refusal has to come from the machine's look
  // at the bits.
  const auto makeLocked = [](ScriptedMachine& machine, const char* name) {
    machine.WriteFile(name, "keep");
    std::filesystem::permissions(machine.HostPath(name), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read);
  };
  enum class Call : std::uint8_t { kOpenBoth, kOpenWrite, kCreate, kDelete };
  enum class Beside : std::uint8_t {
    kNothing,
    kCaseTwin,   // a writable "locked.tmp" beside it: the exact entry still decides
    kLowerOnly,  // the locked file is "locked.tmp" alone, found ignoring case
  };
  const struct {
    Call call;
    Beside beside;
  } refused[] = {
      {Call::kOpenBoth, Beside::kNothing},  {Call::kOpenWrite, Beside::kNothing},
      {Call::kCreate, Beside::kNothing},    {Call::kDelete, Beside::kNothing},
      {Call::kOpenBoth, Beside::kCaseTwin}, {Call::kCreate, Beside::kCaseTwin},
      {Call::kDelete, Beside::kCaseTwin},   {Call::kOpenBoth, Beside::kLowerOnly},
      {Call::kCreate, Beside::kLowerOnly},  {Call::kDelete, Beside::kLowerOnly},
  };
  for (const auto& c : refused) {
    // Both choices in one number for the failure message: 12 is kCreate (2) beside a kCaseTwin
    // (10).
    SCOPED_TRACE(static_cast<int>(c.call) + 10 * static_cast<int>(c.beside));
    ScriptedMachine machine;
    // The twin keeps its write bits. If the machine took it in place of the exact entry, the call
    // would succeed and change the wrong file.
    if (c.beside == Beside::kCaseTwin) machine.WriteFile("locked.tmp", "twin");
    // In the kLowerOnly cases the DOS name C:\LOCKED.TMP has no exact host entry, and the search
    // that ignores case must lead to the same refusal.
    const char* locked = c.beside == Beside::kLowerOnly ? "locked.tmp" : "LOCKED.TMP";
    makeLocked(machine, locked);
    Dos& dos = machine.dos();
    DosError error = DosError::kNone;
    switch (c.call) {
      case Call::kOpenBoth:
        error = dos.Open("C:\\LOCKED.TMP", 0x02).error;
        break;
      case Call::kOpenWrite:
        error = dos.Open("C:\\LOCKED.TMP", 0x01).error;
        break;
      case Call::kCreate:
        error = dos.Create("C:\\LOCKED.TMP", 0).error;
        break;
      case Call::kDelete:
        error = dos.Delete("C:\\LOCKED.TMP").error;
        break;
    }
    EXPECT_EQ(error, DosError::kAccessDenied);
    EXPECT_EQ(dos.GetExtendedError().error, DosError::kAccessDenied);
    // A refused create must fail before it cuts the file to nothing, and a refused delete must
    // leave it in place.
    EXPECT_EQ(machine.ReadFile(locked), "keep");
    if (c.beside == Beside::kCaseTwin) {
      EXPECT_EQ(machine.ReadFile("locked.tmp"), "twin");
    }
  }

  ScriptedMachine machine;
  makeLocked(machine, "LOCKED.TMP");
  Dos& dos = machine.dos();
  const auto reading = dos.Open("C:\\LOCKED.TMP", 0x00);
  ASSERT_TRUE(reading);
  // The handle is for reading only.
  const std::uint8_t byte = 0;
  EXPECT_EQ(dos.Write(reading.value, std::span(&byte, 1)).error, DosError::kAccessDenied);
  // One write bit anywhere makes it writable for DOS; the host then decides
  // as usual (root may write with any bit, the owner needs the owner's).
  const auto bit =
      RunningAsRoot() ? std::filesystem::perms::others_write : std::filesystem::perms::owner_write;
  // The add option keeps the read bits; the default would replace the whole set with this one bit.
  std::filesystem::permissions(machine.HostPath("LOCKED.TMP"), bit,
                               std::filesystem::perm_options::add);
  const auto writing = dos.Open("C:\\LOCKED.TMP", 0x02);
  EXPECT_TRUE(writing);
}

TEST(HostErrors, NoHandleLeftIsError4) {
  // The descriptor limit holds for a whole process, so it is lowered in a child and the other
  // tests keep theirs. The child answers through its exit status: 0 is success, 1 another error or
  // none at all, 2 a limit that could not be set, 3 a wrong extended error.
  const int status = RunInChild([] {
    ScriptedMachine machine;
    if (!LowerOpenFileLimit(12)) return 2;
    DosError last = DosError::kNone;
    // The files are left open on purpose, each holding a descriptor. Twenty attempts are more than
    // a limit of 12 allows, so the loop ends with an error before it runs out.
    for (int i = 0; i < 20 && last == DosError::kNone; ++i) {
      last = machine.dos().Create("C:\\F" + std::to_string(i) + ".TMP", 0).error;
    }
    if (last != DosError::kTooManyOpenFiles) return 1;
    return machine.dos().GetExtendedError().error == DosError::kTooManyOpenFiles ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

TEST(HostErrors, AReadOnlyMountIsACriticalErrorOnTheDrive) {
  ScriptedMachine machine;
  const testing::TmpfsMount mount(machine.HostPath("RO"), "size=64k");
  if (!mount.mounted()) GTEST_SKIP() << "needs root and tmpfs";
  // Has to come before the remount, after which nothing can be written here.
  machine.WriteFile("RO/OLD.TMP", "old");
  ASSERT_TRUE(RemountReadOnly(mount.path()));
  Dos& dos = machine.dos();

  // No handler on vector 24h: the call fails with 83.
  EXPECT_EQ(dos.Create("C:\\RO\\NEW.TMP", 0).error, DosError::kFailOnInt24);

  std::vector<CriticalError> seen;
  std::vector<DosError> extendedSeen;
  // The handler asks for the extended error while the failed call is still in progress. There it
  // sees the cause, 19, whereas the caller gets kFailOnInt24 once the handler has answered kFail.
  InterruptVector handler{0x1234, 0x0010, [&](const CriticalError& failure) {
                            seen.push_back(failure);
                            extendedSeen.push_back(dos.GetExtendedError().error);
                            return CriticalAction::kFail;
                          }};
  dos.SetVector(0x24, handler);
  EXPECT_EQ(dos.Create("C:\\RO\\NEW.TMP", 0).error, DosError::kFailOnInt24);
  EXPECT_EQ(dos.Open("C:\\RO\\OLD.TMP", 0x02).error, DosError::kFailOnInt24);
  EXPECT_EQ(dos.Delete("C:\\RO\\OLD.TMP").error, DosError::kFailOnInt24);
  // One entry for each of the three calls made since the handler was set; the create before that
  // had no handler to reach.
  ASSERT_EQ(seen.size(), 3u);
  for (const CriticalError& failure : seen) {
    EXPECT_EQ(failure.code, 0x00);  // write-protected
    EXPECT_TRUE(failure.onDisk);
    // Drives count from 0 for A: here, unlike in the transfer area of a search, where C: is 3.
    EXPECT_EQ(failure.drive, 2);  // C:
  }
  // The extended error is the critical code plus 19, so code 00h, write-protected, gives 19.
  EXPECT_EQ(extendedSeen.front(), static_cast<DosError>(19));
  // Reading is still fine.
  EXPECT_TRUE(dos.Open("C:\\RO\\OLD.TMP", 0x00));

  // A handler that leaves by throwing abandons the call.
  dos.SetVector(0x24, InterruptVector{0x1234, 0x0010,
                                      [](const CriticalError&) -> CriticalAction { throw 24; }});
  // The handler throws 24, an int, and it has to come through Create unchanged instead of being
  // turned into a DOS error.
  EXPECT_THROW(dos.Create("C:\\RO\\NEW.TMP", 0), int);
}

TEST(HostErrors, AFullDiskGivesAShortWriteCount) {
  ScriptedMachine machine;
  const testing::TmpfsMount mount(machine.HostPath("FULL"), "size=16k");
  if (!mount.mounted()) GTEST_SKIP() << "needs root and tmpfs";
  Dos& dos = machine.dos();
  const auto created = dos.Create("C:\\FULL\\BIG.TMP", 0);
  ASSERT_TRUE(created);
  // 40000 bytes cannot fit in the 16384 of the mount, but a part of them can, so the count must
  // lie strictly between 0 and 40000.
  const std::vector<std::uint8_t> block(40000, 0);
  const auto written = dos.Write(created.value, block);
  // A full disk is a success with a short count. The program has to compare the count with what it
  // asked for, as no error tells it.
  ASSERT_TRUE(written);
  EXPECT_GT(written.value, 0);
  EXPECT_LT(written.value, block.size());
  // The host write that found the disk full is the one the host's line
  // names, also when the writes before it wrote part of the block.
  const auto& failed = machine.host().lastFailedCall();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->name, "write");
  EXPECT_EQ(failed->hostErrno, ENOSPC);
  const auto more = dos.Write(created.value, std::span(block).first(100));
  ASSERT_TRUE(more);  // no error, nothing written
  EXPECT_EQ(more.value, 0);
  dos.Close(created.value);
  // The count reported to the program must be what really reached the host file.
  EXPECT_EQ(std::filesystem::file_size(machine.HostPath("FULL/BIG.TMP")), written.value);
}

TEST(HostErrors, NoRoomForADirectoryEntryIsError5WithExtendedError82) {
  ScriptedMachine machine;
  // The root directory of the mount takes one of the three inodes, so creating runs out of them
  // after a few files although there is space left for data.
  const testing::TmpfsMount mount(machine.HostPath("NOINODE"), "size=64k,nr_inodes=3");
  if (!mount.mounted()) GTEST_SKIP() << "needs root and tmpfs";
  Dos& dos = machine.dos();
  DosError last = DosError::kNone;
  for (int i = 0; i < 10 && last == DosError::kNone; ++i) {
    const auto created = dos.Create("C:\\NOINODE\\F" + std::to_string(i) + ".TMP", 0);
    last = created.error;
    // Closing each file keeps the number of open handles low, so the failure can only come from
    // the mount and not from the descriptor limit.
    if (created) dos.Close(created.value);
  }
  EXPECT_EQ(last, DosError::kAccessDenied);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kCannotMake);
}

TEST(MapHostError, TheTableOfHostConditions) {
  // The activity matters for a full disk or quota: while creating, the result is kAccessDenied
  // with kCannotMake as the extended error; while writing, it is no error but a short count. Rows
  // with a critical code carry kFailOnInt24, the result when nobody handles the critical error.
  const struct {
    int hostErrno;
    HostActivity activity;
    DosError error;
    DosError extended;
    int critical;  // -1: none
    bool shortCount;
  } cases[] = {
      {ENOENT, HostActivity::kOther, DosError::kFileNotFound, DosError::kFileNotFound, -1, false},
      {ENOTDIR, HostActivity::kOther, DosError::kPathNotFound, DosError::kPathNotFound, -1, false},
      {EACCES, HostActivity::kOther, DosError::kAccessDenied, DosError::kAccessDenied, -1, false},
      {EPERM, HostActivity::kOther, DosError::kAccessDenied, DosError::kAccessDenied, -1, false},
      {EISDIR, HostActivity::kOther, DosError::kAccessDenied, DosError::kAccessDenied, -1, false},
      {ETXTBSY, HostActivity::kOther, DosError::kAccessDenied, DosError::kAccessDenied, -1, false},
      {EMFILE, HostActivity::kOther, DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles, -1,
       false},
      {ENFILE, HostActivity::kOther, DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles, -1,
       false},
      {ENOMEM, HostActivity::kOther, DosError::kNotEnoughMemory, DosError::kNotEnoughMemory, -1,
       false},
      {ENOSPC, HostActivity::kCreating, DosError::kAccessDenied, DosError::kCannotMake, -1, false},
      {EDQUOT, HostActivity::kCreating, DosError::kAccessDenied, DosError::kCannotMake, -1, false},
      {ENOSPC, HostActivity::kWriting, DosError::kNone, DosError::kNone, -1, true},
      {EDQUOT, HostActivity::kWriting, DosError::kNone, DosError::kNone, -1, true},
      {EROFS, HostActivity::kOther, DosError::kFailOnInt24, DosError::kFailOnInt24, 0x00, false},
      {EIO, HostActivity::kWriting, DosError::kFailOnInt24, DosError::kFailOnInt24, 0x0C, false},
      {ENXIO, HostActivity::kOther, DosError::kFailOnInt24, DosError::kFailOnInt24, 0x02, false},
      {ENODEV, HostActivity::kOther, DosError::kFailOnInt24, DosError::kFailOnInt24, 0x02, false},
      {ENOMEDIUM, HostActivity::kOther, DosError::kFailOnInt24, DosError::kFailOnInt24, 0x02,
       false},
      {EINVAL, HostActivity::kOther, DosError::kGeneralFailure, DosError::kGeneralFailure, -1,
       false},
      {ELOOP, HostActivity::kOther, DosError::kGeneralFailure, DosError::kGeneralFailure, -1,
       false},
  };
  for (const auto& c : cases) {
    const HostFailure failure = MapHostError(c.hostErrno, c.activity);
    EXPECT_EQ(failure.error, c.error) << c.hostErrno;
    EXPECT_EQ(failure.extended, c.extended) << c.hostErrno;
    EXPECT_EQ(failure.criticalCode.has_value(), c.critical >= 0) << c.hostErrno;
    // Reads the code only when there is one. A code that is missing or not expected has already
    // been reported by the check above.
    if (failure.criticalCode && c.critical >= 0) {
      EXPECT_EQ(*failure.criticalCode, c.critical) << c.hostErrno;
    }
    EXPECT_EQ(failure.shortCount, c.shortCount) << c.hostErrno;
  }
}

TEST(Sharing, ModesAreHonouredAmongTheProcesssOwnHandles) {
  // The low bits of a mode are the access (0 read, 1 write, 2 both), the high digit is what it
  // denies to others (1 all, 2 writing, 3 reading, 4 nothing). Both directions count: in 0x22 then
  // 0x01 the first denies the second's writing, in 0x02 then 0x22 the second denies what the first
  // already does. 0x00 then 0x20 is fine, as the first only reads.
  const struct {
    std::uint8_t first;
    std::uint8_t second;
    bool conflict;
  } cases[] = {
      {0x02, 0x02, false},  // compatibility mode twice: the program's own opens
      {0x12, 0x00, true},   // deny all
      {0x22, 0x00, false},  // deny write lets a reader in
      {0x22, 0x01, true},  {0x30, 0x01, false},  // deny read lets a writer in
      {0x30, 0x00, true},  {0x42, 0x42, false},  // deny none
      {0x02, 0x22, true},  // the second one denies the writing the first one does
      {0x00, 0x20, false},
  };
  for (const auto& c : cases) {
    ScriptedMachine machine;
    machine.WriteFile("SHARED.TMP", "s");
    machine.WriteFile("shared.tmp.other", "");
    Dos& dos = machine.dos();
    const auto first = dos.Open("C:\\SHARED.TMP", c.first);
    ASSERT_TRUE(first);
    // Spelled in lower case, to show that the conflict goes by the host file and not by the name
    // used to open it.
    const auto second = dos.Open("c:\\shared.tmp", c.second);
    EXPECT_EQ(!second, c.conflict) << std::hex << int(c.first) << " " << int(c.second);
    if (c.conflict) {
      // The program gets plain access denied; only the extended error says that sharing was the
      // cause.
      EXPECT_EQ(second.error, DosError::kAccessDenied);
      EXPECT_EQ(dos.GetExtendedError().error, DosError::kSharingViolation);
      // Once the first handle is closed, the file is free again.
      dos.Close(first.value);
      EXPECT_TRUE(dos.Open("C:\\SHARED.TMP", c.second));
    }
  }
}

// Files closed in any order, and opened again between: each one open
// denies a second open, each one closed is free.
TEST(Sharing, EachOpenFileStaysKnownWhateverOrderFilesCloseIn) {
  ScriptedMachine machine;
  constexpr std::size_t kFiles = 5;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kFiles; ++i) {
    names.push_back("C:\\F" + std::to_string(i) + ".TMP");
    machine.WriteFile("F" + std::to_string(i) + ".TMP", "f");
  }
  Dos& dos = machine.dos();
  std::vector<Handle> handles(kFiles);
  // What the test expects of each file, kept in step with every open and close so that check can
  // compare all five at any moment.
  std::vector<bool> open(kFiles, false);
  // Tries to open each file for reading. A file held with 0x12 denies everything, so the probe
  // must fail just where open[i] is true. A probe that succeeds is closed at once, or it would
  // stand in the way of the next open with 0x12.
  auto check = [&](const std::string& when) {
    for (std::size_t i = 0; i < kFiles; ++i) {
      const auto probe = dos.Open(names[i], 0x00);
      EXPECT_EQ(!probe, open[i]) << names[i] << " " << when;
      if (probe) dos.Close(probe.value);
    }
  };
  // First to last, last to first, and two mixed orders, so that files leave from the front, the
  // end and the middle of whatever list of open files is kept.
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 0, 3, 2, 4}};
  for (const std::vector<std::size_t>& order : orders) {
    for (std::size_t i = 0; i < kFiles; ++i) {
      const auto opened = dos.Open(names[i], 0x12);
      ASSERT_TRUE(opened);
      handles[i] = opened.value;
      open[i] = true;
    }
    check("all open");
    // Two of them close, one opens again, then the rest close.
    for (std::size_t step = 0; step < kFiles; ++step) {
      const std::size_t i = order[step];
      dos.Close(handles[i]);
      open[i] = false;
      check("after closing " + names[i]);
      // The file just closed is opened again while three others are still held, then closed. With
      // the order 2, 0, 4, 1, 3 this is F0, and F4, F1 and F3 must stay denied throughout. At the
      // end of an order all five are closed, as the next one needs.
      if (step == 1) {
        const auto again = dos.Open(names[i], 0x12);
        ASSERT_TRUE(again);
        handles[i] = again.value;
        open[i] = true;
        check("after opening " + names[i] + " again");
        dos.Close(handles[i]);
        open[i] = false;
      }
    }
  }
}

}  // namespace
}  // namespace morvalen::machine
