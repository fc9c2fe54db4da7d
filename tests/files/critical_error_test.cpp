// The critical-error handler: the error each failure becomes, and what it
// finishes closing before it raises.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/close_files.h"
#include "files/critical_error_handler.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "files_fixture.h"
#include "frame/traps.h"

namespace morvalen {
namespace {

using machine::DosFunction;
using testing::FilesFixture;

constexpr std::uint16_t kRandom = 4;
// As long as the record length of 36 that the opens here pass. The contents do not matter, since
// no test here reads the record back.
constexpr std::array<std::uint8_t, 36> kRecord{};

// Each row lets one critical error strike a record write and compares the raised error. Where it
// strikes can matter as much as the code: 0x02 is 71 on a disk but 24 on a device, and 0x07 is 72
// or 57.
TEST(CriticalError, EachFailureBecomesItsError) {
  struct Case {
    std::uint8_t code;
    bool onDisk;
    ErrorCode error;
  };
  const std::vector<Case> cases = {
      {0x00, true, 70},                      // write-protected
      {0x01, true, 68},                      // unknown unit
      {0x02, true, 71},                      // drive not ready
      {0x02, false, 24},                     // device not ready
      {0x07, true, 72},                      // unknown media
      {0x07, false, 57}, {0x09, false, 27},  // out of paper
      {0x0A, true, 25},                      // write fault
      {0x0A, false, 25}, {0x0C, true, 57},   // general failure
      {0x03, true, 57},  {0x0D, true, 70},   // DOS reports a sharing violation behind it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.onDisk ? " disk" : " device"));
    FilesFixture f;
    OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
    // Faults count calls from the start of the machine, so call 1 is the record's own write only
    // because opening a random file writes nothing.
    f.machine.faults().CriticalNth(DosFunction::kWrite, 1, c.code, 2, c.onDisk);
    EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), c.error);
    // Nothing was in flight: the file stays open.
    EXPECT_NE(f.rt.files.Find(1), nullptr);
    // The raw code is kept next to the raised error, which alone could not tell 0x03 from 0x0C:
    // both raise 57 on a disk.
    EXPECT_EQ(f.rt.files.lastDeviceError.code, c.code);
  }
}

// With the second argument true the code no longer decides: 0x01 and 0x0C, which are 68 and 57 on
// a disk in the table above, both give 70.
TEST(CriticalError, SharingOrLockViolationComesFirst) {
  machine::CriticalError failure;
  for (const std::uint8_t code : std::array<std::uint8_t, 5>{0x01, 0x02, 0x09, 0x0A, 0x0C}) {
    failure.code = code;
    EXPECT_EQ(CriticalErrorCode(failure, true), 70) << int{code};
  }
}

TEST(CriticalError, HandlerStepsReachDosInOrder) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  f.machine.faults().CriticalNth(DosFunction::kWrite, 1, 0x00);
  f.ClearTrace();
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), 70);
  const std::vector<std::string> functions = f.TraceFunctions();
  // 42h, the critical error, then the reset of the disks, 59h and 30h.
  const std::vector<std::string> expected = {"42h", "24h", "0Dh", "59h", "30h"};
  // The range below takes five elements, so a shorter trace has to stop the test here. Calls after
  // the fifth are left open.
  ASSERT_GE(functions.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(functions.begin(), functions.begin() + 5), expected);
  EXPECT_EQ(f.rt.files.lastDeviceError.name, "C:");
  // If the flag stayed set, the next critical error would be ignored instead of raised.
  EXPECT_FALSE(f.rt.files.resettingDisks);
}

// The version recorded in the frame decides whether 59h is called. Code 0x0D is 70 in the table
// above because of that call; without it the result is 57. 30h is called either way.
TEST(CriticalError, OldDosIsNotAskedForTheExtendedError) {
  FilesFixture f;
  f.rt.frame.dosMajorVersion = 2;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  f.machine.faults().CriticalNth(DosFunction::kWrite, 1, 0x0D);
  f.ClearTrace();
  EXPECT_EQ(f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); }), 57);
  EXPECT_TRUE(f.TraceOf("59h").empty());
  EXPECT_EQ(f.TraceOf("30h").size(), 1u);
}

TEST(CriticalError, DeviceNameIsKeptInEightCharacters) {
  FilesFixture f;
  OpenFile(f.rt, "R.DAT", 1, 36, kRandom);
  f.machine.faults().CriticalNth(DosFunction::kWrite, 1, 0x02, 0, false);
  f.Raised([&] { WriteRecord(f.rt, 1, 1, kRecord); });
  EXPECT_EQ(f.rt.files.lastDeviceError.name.size(), 8u);
}

TEST(CriticalError, FileBeingClosedEndsUpClosedAndRemoved) {
  FilesFixture f;
  OpenFile(f.rt, "A.DAT", 1, 36, kRandom);
  OpenFile(f.rt, "B.DAT", 2, 36, kRandom);
  // Opening a new file already closes a handle once, so the number must go on from the calls made
  // so far to hit the close of file 1.
  f.machine.faults().CriticalNth(DosFunction::kClose, f.NextCall(DosFunction::kClose), 0x02);
  const std::array<std::int16_t, 1> one{1};
  EXPECT_EQ(f.Raised([&] { CloseFiles(f.rt, one); }), 71);
  EXPECT_EQ(f.rt.files.Find(1), nullptr);
  EXPECT_NE(f.rt.files.Find(2), nullptr);
  EXPECT_EQ(f.machine.faults().OpenFiles(), 1u);
  EXPECT_FALSE(f.rt.files.entryInFlight.has_value());
}

// A new file is created, closed and opened again. The failure hits that first close, when there is
// only a bare handle to finish closing and no table entry.
TEST(CriticalError, NewFileBeingClosedDuringItsOpenIsClosed) {
  FilesFixture f;
  f.machine.faults().CriticalNth(DosFunction::kClose, 1, 0x0A);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "NEW.DAT", 1, 36, kRandom); }), 25);
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
  EXPECT_FALSE(f.rt.files.handleInFlight.has_value());
  EXPECT_EQ(f.machine.ReadFile("NEW.DAT"), "");
}

// The flag is set by hand and the handler called directly. It must return before any DOS call, or
// a failing reset would start another reset.
TEST(CriticalError, FailureWhileResettingTheDisksIsIgnored) {
  FilesFixture f;
  f.rt.files.resettingDisks = true;
  machine::CriticalError failure;
  failure.code = 0x00;
  EXPECT_EQ(CriticalErrorHandler(f.rt, failure), machine::CriticalAction::kIgnore);
  EXPECT_TRUE(f.Trace().empty());
}

TEST(CriticalError, VectorHasItsFixedAddress) {
  FilesFixture f;
  const machine::InterruptVector installed = f.rt.dos().GetVector(0x24);
  EXPECT_EQ(installed.segment, kRuntimeCodeSegment);
  EXPECT_EQ(installed.offset, kCriticalErrorHandlerOffset);
  // The address and the callable handler are checked separately, because an equal address says
  // nothing about whether a handler is attached.
  EXPECT_TRUE(installed.SameAddress(CriticalErrorVector(f.rt)));
  EXPECT_TRUE(static_cast<bool>(installed.handler));
}

}  // namespace
}  // namespace morvalen
