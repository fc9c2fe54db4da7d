// Closing files by number and all at once, the write-out of sequential files,
// and a close that DOS refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/close_files.h"
#include "files/file_table.h"
#include "files/find_open_file.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "files_fixture.h"

namespace morvalen {
namespace {

using machine::DosError;
using machine::DosFunction;
using testing::FilesFixture;

constexpr std::uint16_t kOutput = 2;
constexpr std::uint16_t kRandom = 4;
constexpr std::uint16_t kAppend = 8;

void OpenThree(FilesFixture& f) {
  OpenFile(f.rt, "A.DAT", 1, 36, kRandom);
  OpenFile(f.rt, "B.DAT", 2, 36, kRandom);
  OpenFile(f.rt, "C.DAT", 3, 36, kRandom);
  f.ClearTrace();
}

TEST(CloseFiles, ClosesTheListedNumbersAndSkipsTheOthers) {
  FilesFixture f;
  OpenThree(f);
  const std::array<std::int16_t, 4> list{3, 7, 1, 256};
  CloseFiles(f.rt, list);
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"3Eh", "3Eh"}));
  ASSERT_EQ(f.rt.files.entries.size(), 1u);
  EXPECT_EQ(f.rt.files.entries[0].fileNumber, 2);
  EXPECT_FALSE(f.rt.files.entryInFlight.has_value());

  // Closing again is nothing at all; the number is free for a new open.
  f.ClearTrace();
  CloseFiles(f.rt, list);
  EXPECT_TRUE(f.Trace().empty());
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "D.DAT", 1, 36, kRandom); }), 0);
}

// Closing a file from the middle of the table moves other entries: each
// number still finds its own file, whichever side of the table it was on.
TEST(CloseFiles, EveryOtherNumberKeepsItsFileAfterAMiddleClose) {
  FilesFixture f;
  const std::array<std::string_view, 6> names{"A.DAT", "B.DAT", "C.DAT", "D.DAT", "E.DAT", "F.DAT"};
  for (std::int16_t n = 1; n <= 6; ++n) {
    OpenFile(f.rt, names[static_cast<std::size_t>(n - 1)], n, 36, kRandom);
  }
  for (const std::int16_t closed : {std::int16_t{3}, std::int16_t{5}}) {
    const std::array<std::int16_t, 1> list{closed};
    CloseFiles(f.rt, list);
    EXPECT_EQ(FindOpenFile(f.rt, closed), nullptr);
  }
  for (const std::int16_t n :
       {std::int16_t{1}, std::int16_t{2}, std::int16_t{4}, std::int16_t{6}}) {
    const FileEntry* entry = FindOpenFile(f.rt, n);
    ASSERT_NE(entry, nullptr) << n;
    EXPECT_EQ(entry->fileNumber, n);
    EXPECT_TRUE(entry->path().ends_with(names[static_cast<std::size_t>(n - 1)])) << n;
  }
}

// With every file number open, some paths share a bucket of the table's
// path keys: after closes from anywhere in the table, each open path is
// still found and no closed one is.
TEST(CloseFiles, OpenPathsAreFoundAndClosedOnesAreNotAmongAllNumbers) {
  FilesFixture f;
  constexpr std::int16_t kFiles = 255;
  std::vector<std::string> paths;
  for (std::int16_t n = 1; n <= kFiles; ++n) {
    const std::string name = "_T" + std::to_string(1000 + n).substr(1) + ".TMP";
    ASSERT_EQ(f.Raised([&] { OpenFile(f.rt, std::string_view(name), n, 36, kRandom); }), 0) << name;
    paths.emplace_back(FindOpenFile(f.rt, n)->path());
  }
  const auto closedNow = [](std::int16_t n, int round) { return n % 3 == round || n % 7 == 0; };
  for (int round = 0; round < 3; ++round) {
    for (std::int16_t n = 1; n <= kFiles; ++n) {
      if (!closedNow(n, round)) continue;
      const std::array<std::int16_t, 1> list{n};
      CloseFiles(f.rt, list);
    }
    for (std::int16_t n = 1; n <= kFiles; ++n) {
      const bool open = [&] {
        for (int earlier = 0; earlier <= round; ++earlier) {
          if (closedNow(n, earlier)) return false;
        }
        return true;
      }();
      const std::string& path = paths[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(f.Raised([&] { CheckPathNotOpen(f.rt, path); }), open ? 55 : 0)
          << path << " in round " << round;
    }
  }
}

// Removing a number that holds no file leaves the table as it was.
TEST(CloseFiles, RemovingANumberThatIsNotOpenChangesNothing) {
  FilesFixture f;
  OpenThree(f);
  const std::uint32_t used = f.rt.nearData.used();
  f.rt.files.Remove(5);
  f.rt.files.Remove(0);
  EXPECT_EQ(f.rt.files.entries.size(), 3u);
  EXPECT_EQ(f.rt.nearData.used(), used);
  for (const std::string_view name : {"A.DAT", "B.DAT", "C.DAT"}) {
    EXPECT_EQ(f.Raised([&] { CheckPathNotOpen(f.rt, "C:\\" + std::string(name)); }), 55) << name;
  }
}

TEST(CloseFiles, EmptyListClosesEverything) {
  FilesFixture f;
  OpenThree(f);
  CloseFiles(f.rt, {});
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"3Eh", "3Eh", "3Eh"}));
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
  EXPECT_EQ(f.rt.nearData.used(), 0u);

  // With nothing open there is nothing to do.
  f.ClearTrace();
  CloseAllFiles(f.rt);
  EXPECT_TRUE(f.Trace().empty());
}

TEST(CloseFiles, RefusedCloseStillClosesAndRemovesTheEntry) {
  struct Case {
    std::optional<DosError> extended;
    ErrorCode error;
  };
  const std::vector<Case> cases = {
      {DosError::kInvalidHandle, 75},
      {DosError::kSharingViolation, 70},
  };
  for (const Case& c : cases) {
    FilesFixture f;
    OpenThree(f);
    f.machine.faults().FailNth(DosFunction::kClose, f.NextCall(DosFunction::kClose),
                               DosError::kInvalidHandle, c.extended);
    const std::array<std::int16_t, 1> two{2};
    EXPECT_EQ(f.Raised([&] { CloseFiles(f.rt, two); }), c.error);
    // The handle was closed a second time, and the entry is gone.
    EXPECT_EQ(f.TraceOf("3Eh").size(), 2u);
    EXPECT_EQ(f.rt.files.Find(2), nullptr);
    EXPECT_FALSE(f.rt.files.entryInFlight.has_value());
    EXPECT_EQ(f.machine.faults().OpenFiles(), 2u);
  }
}

TEST(CloseFiles, FailingCloseAllLeavesTheRestOpen) {
  FilesFixture f;
  OpenThree(f);
  f.machine.faults().FailNth(DosFunction::kClose, f.NextCall(DosFunction::kClose, 2),
                             DosError::kInvalidHandle);
  EXPECT_EQ(f.Raised([&] { CloseAllFiles(f.rt); }), 75);
  EXPECT_EQ(f.rt.files.entries.size(), 1u);
  // Closing all again finishes the job.
  EXPECT_EQ(f.Raised([&] { CloseAllFiles(f.rt); }), 0);
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
}

TEST(CloseFiles, SequentialFilesWriteOutWhatTheyHold) {
  FilesFixture f;
  OpenFile(f.rt, "OUT.TXT", 1, -1, kOutput);
  FileEntry& entry = *f.rt.files.Find(1);
  const std::string held = "held text";
  std::copy(held.begin(), held.end(), entry.recordBuffer().begin());
  entry.bufferPosition = static_cast<std::uint16_t>(held.size());
  f.ClearTrace();
  CloseFiles(f.rt, {});
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"40h", "40h", "42h", "3Eh"}));
  EXPECT_NE(f.Trace()[1].find("count=9"), std::string::npos);
  EXPECT_NE(f.Trace()[2].find("method=2 offset=0"), std::string::npos);
  EXPECT_EQ(f.machine.ReadFile("OUT.TXT"), held);
}

TEST(CloseFiles, ShortWriteOutIsDiskFull) {
  FilesFixture f;
  f.machine.WriteFile("LOG.TXT", "start");
  OpenFile(f.rt, "LOG.TXT", 1, -1, kAppend);
  FileEntry& entry = *f.rt.files.Find(1);
  entry.bufferPosition = 20;
  f.machine.faults().ShortCountNth(DosFunction::kWrite, 1, 5);
  EXPECT_EQ(f.Raised([&] { CloseAllFiles(f.rt); }), 61);
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
}

TEST(CloseFiles, RefusedMoveToTheEndStillClosesTheFile) {
  FilesFixture f;
  OpenFile(f.rt, "OUT.TXT", 1, -1, kOutput);
  OpenFile(f.rt, "OTHER.TXT", 2, -1, kOutput);
  f.machine.faults().FailNth(DosFunction::kSeek, 1, DosError::kInvalidFunction, std::nullopt, true);
  // Every pass of closing all files gets one file further, even when the
  // move fails every time.
  EXPECT_EQ(f.Raised([&] { CloseAllFiles(f.rt); }), 63);
  EXPECT_EQ(f.rt.files.entries.size(), 1u);
  EXPECT_EQ(f.Raised([&] { CloseAllFiles(f.rt); }), 63);
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
  EXPECT_FALSE(f.rt.files.entryInFlight.has_value());
}

TEST(CloseFiles, PrinterChannelIsClosedWhenPrinterOutputOpenedIt) {
  FilesFixture f;
  OpenFile(f.rt, "A.DAT", 1, 36, kRandom);
  const auto printer = f.rt.dos().Create("C:\\PRINTER.OUT", 0);
  ASSERT_FALSE(printer.carry);
  f.rt.files.printer.opened = true;
  f.rt.files.printer.handle = printer.value;
  f.ClearTrace();
  CloseAllFiles(f.rt);
  const std::vector<std::string> closes = f.TraceOf("3Eh");
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_NE(closes[1].find("handle=" + std::to_string(printer.value)), std::string::npos);
  EXPECT_FALSE(f.rt.files.printer.opened);

  f.ClearTrace();
  CloseAllFiles(f.rt);
  EXPECT_TRUE(f.Trace().empty());
}

}  // namespace
}  // namespace morvalen
