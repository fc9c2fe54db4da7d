// Writing records: the checks in their order, the record offsets, and the
// write failures (a refused write, a full disk).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/close_files.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "files_fixture.h"
#include "support/tmpfs_mount.h"

namespace morvalen {
namespace {

using machine::DosError;
using machine::DosFunction;
using testing::FilesFixture;

// These tests check which error WriteRecord raises, and what state it leaves behind, when a record
// is refused by its own checks, by DOS or by a full disk. Failed checks must come before any DOS
// call, so the trace is cleared after opening and expected to stay empty. Failures of DOS are
// injected through the machine's faults, counted per DOS function. A refused seek or write leaves
// the file open, while a short write closes it and frees its number.
constexpr std::uint16_t kOutput = 2;
constexpr std::uint16_t kRandom = 4;
constexpr std::uint16_t kBinary = 32;
constexpr std::array<std::uint8_t, 36> kRecord{};

TEST(WriteRecord, ChecksRunInTheirOrder) {
  // Several cases break two rules at once, and the error tells which check ran first: record below
  // 1 (63), number not open (52), wrong mode (54), length (59), then declared layout (56). Numbers
  // 257 and -255 both have 1 as their low byte, so they would hit file 1 if the number were cut to
  // eight bits.
  struct Case {
    const char* what;
    std::int16_t number;
    std::int32_t record;
    std::size_t length;
    bool layoutDeclared;
    ErrorCode error;
  };
  // File 1: random mode, record length 36. File 2: output mode. File 3: byte
  // mode.
  const std::vector<Case> cases = {
      {"record 0, number not open", 9, 0, 36, false, 63},
      {"negative record", 1, -1, 36, false, 63},
      {"record 0 before a bad length", 1, 0, 37, false, 63},
      {"number not open", 9, 1, 36, false, 52},
      {"number 0", 0, 1, 36, false, 52},
      {"number 257 does not reach file 1", 257, 1, 36, false, 52},
      {"number -255", -255, 1, 36, false, 52},
      {"output mode", 2, 1, 36, false, 54},
      {"output mode before the length", 2, 1, 37, false, 54},
      {"one byte too many", 1, 1, 37, false, 59},
      {"length before the layout", 1, 1, 37, true, 59},
      {"layout declared", 1, 1, 36, true, 56},
      {"record beyond 32-bit offsets", 1, 119304649, 36, false, 63},
      {"highest record", 1, 2147483647, 36, false, 63},
      {"byte mode: more than a 16-bit count", 3, 1, 65536, false, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f;
    OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
    OpenFile(f.rt, "S.TXT", 2, -1, kOutput);
    OpenFile(f.rt, "B.BIN", 3, -1, kBinary);
    if (c.layoutDeclared) f.rt.files.Find(1)->flags |= FlagLayoutDeclared;
    const std::vector<std::uint8_t> data(c.length, 0);
    // The three opens above made DOS calls of their own, which would hide whether the write made
    // one.
    f.ClearTrace();
    EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, c.number, c.record, data); }), c.error);
    EXPECT_TRUE(f.Trace().empty());  // no DOS call at all
    // A failed check closes nothing: all three files are still in the table.
    EXPECT_EQ(f.rt.files.entries.size(), 3u);
  }
}

TEST(WriteRecord, HighestAddressableRecordReachesDos) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  f.ClearTrace();
  // What DOS does with the write at FFFFFFFCh is up to DOS; the record passes.
  const ErrorCode error = f.Raised([&] { WriteRecord(f.rt, 1, 119304648, kRecord); });
  // The start is (119304648 - 1) * 36 = 4294967292, which still fits in 32 bits although the
  // record's end does not. The range check looks at the start alone; one record further gives
  // 4294967328 and error 63.
  EXPECT_NE(error, 63);
  const std::vector<std::string> seeks = f.TraceOf("42h");
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_NE(seeks[0].find("method=0 offset=4294967292"), std::string::npos) << seeks[0];
  EXPECT_EQ(f.TraceOf("40h").size(), 1u);
}

TEST(WriteRecord, OffsetOfExactly4GiBIsBeyondReach) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 256, kRandom);
  const std::vector<std::uint8_t> data(256, 0);
  f.ClearTrace();
  // Record 16777217 starts at 2^32.
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 16777217, data); }), 63);
  EXPECT_TRUE(f.Trace().empty());
  // With the write made to fail, error 75 shows that record 16777216 got past the range check and
  // as far as DOS. Its offset is 16777215 * 256 = 4294967040.
  f.machine.faults().FailNth(DosFunction::kWrite, 1, DosError::kAccessDenied);
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 16777216, data); }), 75);
  ASSERT_EQ(f.TraceOf("42h").size(), 1u);
  EXPECT_NE(f.TraceOf("42h")[0].find("offset=4294967040"), std::string::npos);
}

TEST(WriteRecord, ByteModeWritesAtBytePositions) {
  FilesFixture f;
  f.machine.WriteFile("B.BIN", "abcdef");
  OpenFile(f.rt, "B.BIN", 1, -1, kBinary);
  const std::array<std::uint8_t, 3> xyz{'X', 'Y', 'Z'};
  // Positions count from 1, so position 3 is offset 2 and the three bytes replace "cde".
  WriteRecord(f.rt, 1, 3, xyz);  // no record length limit in byte mode
  EXPECT_EQ(f.machine.ReadFile("B.BIN"), "abXYZf");
}

TEST(WriteRecord, EmptyRecordDoesNotCutTheFile) {
  FilesFixture f;
  f.machine.WriteFile("R.DAT", std::string(72, 'r'));
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  // A DOS write with a count of zero cuts the file at the current position. For record 1 that is
  // offset 0, so passing the empty record on as such a write would lose all 72 bytes.
  WriteRecord(f.rt, 1, 1, std::span<const std::uint8_t>{});
  EXPECT_EQ(f.machine.ReadFile("R.DAT"), std::string(72, 'r'));
}

TEST(WriteRecord, RefusedSeekIsBadRecordNumber) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  f.machine.faults().FailNth(DosFunction::kSeek, 1, DosError::kInvalidFunction);
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), 63);
  // A failed seek does not cost the program its open file.
  EXPECT_NE(f.rt.files.Find(1), nullptr);
}

TEST(WriteRecord, RefusedWriteLeavesTheFileOpen) {
  struct Case {
    std::optional<DosError> extended;
    ErrorCode error;
  };
  // The write itself returns the same code in both cases; the extended error is what separates 75
  // from 70.
  const std::vector<Case> cases = {
      {DosError::kAccessDenied, 75},
      {DosError::kLockViolation, 70},
  };
  for (const Case& c : cases) {
    FilesFixture f;
    OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
    f.machine.faults().FailNth(DosFunction::kWrite, 1, DosError::kAccessDenied, c.extended);
    EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), c.error);
    EXPECT_NE(f.rt.files.Find(1), nullptr);
    // The fault was set for the first write alone, so the same record now goes through on the same
    // open file.
    EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), 0);
  }
}

TEST(WriteRecord, ShortWriteClosesTheFileAsDiskFull) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  // The second write reports 10 of 36 bytes. DOS signals a full disk by such a short count and not
  // by an error, so the count has to be compared.
  f.machine.faults().ShortCountNth(DosFunction::kWrite, 2, 10);
  WriteRecord(f.rt, 1, 1, kRecord);
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 2, kRecord); }), 61);
  EXPECT_EQ(f.rt.files.Find(1), nullptr);
  // Closing must reach DOS as well as the table, and the near memory taken for the file must be
  // given back, or repeated disk-full errors would use up both.
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
  EXPECT_EQ(f.rt.nearData.used(), 0u);
  EXPECT_EQ(f.machine.ReadFile("R.DAT")->size(), 36u + 10u);  // what DOS wrote stays
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 3, kRecord); }), 52);
}

TEST(WriteRecord, FullDiskIsDiskFullAndTheNumberIsFree) {
  testing::ScriptedMachineOptions options;
  options.extraDrives = {'D'};
  FilesFixture f("", options);
  const testing::TmpfsMount disk(f.machine.DriveDirectory('D'), "size=8k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";

  OpenFile(f.rt, "D:\\_T001.TMP", 1, 36, kRandom);
  ErrorCode error = 0;
  std::int32_t record = 1;
  // Steps of 50 records move the offset by 1800 bytes, so record 251 at offset 9000 already lies
  // beyond the 8k disk. The upper bound ends the loop should the disk never fill.
  for (; record < 100000 && error == 0; record += 50) {
    error = f.Raised([&] { WriteRecord(f.rt, 1, record, kRecord); });
  }
  EXPECT_EQ(error, 61);
  EXPECT_EQ(f.rt.files.Find(1), nullptr);
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), 52);
  // The number can be opened again at once.
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "D:\\_T001.TMP", 1, 36, kRandom); }), 0);
  // The mount is declared after the fixture and so is destroyed before it; the file on it is
  // closed here first.
  CloseFiles(f.rt, {});
}

}  // namespace
}  // namespace morvalen
