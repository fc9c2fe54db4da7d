// Opening files: the checks in their order, the disk open's routes, and every
// DOS refusal turned into its error.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_space.h"
#include "files/close_files.h"
#include "files/file_entry.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "files_fixture.h"
#include "machine/trace/trace_log.h"

namespace morvalen {
namespace {

using machine::DosError;
using machine::DosFunction;
using testing::FilesFixture;

constexpr std::uint16_t kInput = 1;
constexpr std::uint16_t kOutput = 2;
constexpr std::uint16_t kRandom = 4;
constexpr std::uint16_t kAppend = 8;
constexpr std::uint16_t kBinary = 32;
// Sharing and access requests sit in the high byte of the mode word and are combined with one of
// the modes above.
constexpr std::uint16_t kDenyAll = 0x1000;
constexpr std::uint16_t kAccessWrite = 0x0200;

// Several rows break two rules at once, and the error tells which check ran first: a bad name with
// number 0 gives 64, not 52, and an open number with record length 0 gives 55, not 5. Length -2 is
// an error, while -1 elsewhere stands for no length given.
TEST(OpenFile, ChecksRunInTheirOrder) {
  struct Case {
    const char* what;
    std::string name;
    std::int16_t number;
    std::int16_t recordLength;
    std::uint16_t modeWord;
    ErrorCode error;
  };
  // File 1 is open as C:\OPEN.DAT.
  const std::vector<Case> cases = {
      {"empty name before the number", "", 0, 36, kRandom, 52},
      {"bad name before the number", "A;B", 0, 36, kRandom, 64},
      {"wildcard before the number", "C:\\TEMP\\*.TMP", 0, 36, kRandom, 64},
      {"device name passes, then the number", "PIPE:", 0, 36, kRandom, 52},
      {"number 0", "X.DAT", 0, 36, kRandom, 52},
      {"number 256", "X.DAT", 256, 36, kRandom, 52},
      {"negative number", "X.DAT", -1, 36, kRandom, 52},
      {"open number, another name", "OTHER.DAT", 1, 36, kRandom, 55},
      {"open number before the record length", "X.DAT", 1, 0, kRandom, 55},
      {"record length 0", "X.DAT", 2, 0, kRandom, 5},
      {"record length -2", "X.DAT", 2, -2, kRandom, 5},
      {"pipe", "PIPE:", 2, 36, kRandom, 68},
      {"a run-time device without a driver here", "COM1:9600,N,8,1", 2, 36, kRandom, 68},
      {"a device name too long for the buffer", "LPT1:" + std::string(124, 'x'), 2, 36, kRandom,
       64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f;
    OpenFile(f.rt, "C:\\OPEN.DAT", 1, 36, kRandom);
    // The setup open of file 1 calls 3Dh itself, so its trace must go before the check that the
    // refused open made no such call.
    f.ClearTrace();
    EXPECT_EQ(f.Raised([&] {
      OpenFile(f.rt, std::string_view(c.name), c.number, c.recordLength, c.modeWord);
    }),
              c.error);
    EXPECT_TRUE(f.TraceOf("3Dh").empty());  // nothing reached DOS's open
    EXPECT_EQ(f.rt.files.entries.size(), 1u);
  }
}

TEST(OpenFile, DeviceNameFillsTheBufferUnchanged) {
  FilesFixture f;
  // The prefix has 5 characters, so 123 more make 128. One more is refused with 64 in the table
  // above.
  const std::string longest = "LPT1:" + std::string(123, 'x');  // 128 characters
  // Error 68 means that the name passed the length check and failed only for want of a driver. The
  // buffer still holds it afterwards, with its small letters unchanged.
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, std::string_view(longest), 1, 36, kRandom); }), 68);
  EXPECT_EQ(PathIn(f.rt.files.pathBuffer), longest);
}

TEST(OpenFile, TemporaryNameIsReleasedAndTheEntryPaysForItsSpace) {
  FilesFixture f;
  OpenFile(f.rt, NewText(f.rt, "c:\\data.bin"), 1, 36, kRandom);
  // The cost depends on the record length and on the full path, here 11 characters. If the
  // temporary name still held its space, the use would be higher than this.
  EXPECT_EQ(f.rt.nearData.used(), FileEntryCost(36, std::string_view("C:\\DATA.BIN").size()));
  CloseFiles(f.rt, {});
  EXPECT_EQ(f.rt.nearData.used(), 0u);
}

// A length of -1 means none was given, and the mode then picks it: 128 for random, 512 for the
// sequential modes, 1 for binary.
TEST(OpenFile, RecordLengthWhenNoneIsGiven) {
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
      {kRandom, 128}, {kInput, 512}, {kOutput, 512}, {kAppend, 512}, {kBinary, 1}};
  for (const auto& [mode, length] : cases) {
    SCOPED_TRACE(mode);
    FilesFixture f;
    // The file must exist beforehand because input mode does not create one.
    f.machine.WriteFile("X.DAT", "");
    OpenFile(f.rt, "X.DAT", 1, -1, mode);
    ASSERT_NE(f.rt.files.Find(1), nullptr);
    EXPECT_EQ(f.rt.files.Find(1)->recordLength, length);
  }
  // Byte mode has records of one byte whatever is given.
  FilesFixture f;
  OpenFile(f.rt, "X.DAT", 1, 36, kBinary);
  EXPECT_EQ(f.rt.files.Find(1)->recordLength, 1);
}

// Names are compared as full paths without regard to case, so "x.dat", "X.DAT" and "C:\X.DAT" are
// one file. A second random open shares it, while output and append are refused with 55 and leave
// no entry behind.
TEST(OpenFile, OnePathUnderTwoNumbersOnlyForRecordAccess) {
  FilesFixture f;
  OpenFile(f.rt, "X.DAT", 1, 36, kRandom);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "x.dat", 2, 36, kRandom); }), 0);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "X.DAT", 3, 36, kOutput); }), 55);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "C:\\X.DAT", 3, 36, kAppend); }), 55);
  EXPECT_EQ(f.rt.files.entries.size(), 2u);
}

// No create is tried here, which is why the error is 76. If DOS refuses the create itself with
// path not found, the error is 75, as the table of create refusals shows.
TEST(OpenFile, MissingDirectoryIsPathNotFound) {
  for (std::uint16_t mode : {kRandom, kInput, kOutput}) {
    FilesFixture f;
    EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "C:\\NOWHERE\\_T001.TMP", 1, 36, mode); }), 76);
    EXPECT_TRUE(f.TraceOf("3Ch").empty());
  }
}

// Random mode would go on to create the missing file; input mode stops with 53 before any 3Ch.
TEST(OpenFile, InputModeNeverCreates) {
  FilesFixture f;
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "MISSING.DAT", 1, -1, kInput); }), 53);
  EXPECT_TRUE(f.TraceOf("3Ch").empty());
  EXPECT_FALSE(f.machine.Exists("MISSING.DAT"));
}

TEST(OpenFile, NoHandleLeftIsAccessErrorExceptInOutputMode) {
  struct Case {
    std::uint16_t mode;
    bool exists;
    ErrorCode error;
  };
  const std::vector<Case> cases = {
      {kRandom, false, 75}, {kRandom, true, 75}, {kOutput, false, 67},
      {kOutput, true, 67},  {kAppend, true, 75}, {kBinary, false, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.exists ? " existing" : " new"));
    FilesFixture f;
    f.machine.WriteFile("A.DAT", "");
    if (c.exists) f.machine.WriteFile("B.DAT", "");
    // The cap of one handle is used up by A.DAT, which exists already, so the open of B.DAT meets
    // the shortage. Output mode reports it as 67, the others in the table as 75.
    f.machine.faults().CapHandles(1);
    OpenFile(f.rt, "A.DAT", 1, 36, kRandom);
    EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "B.DAT", 2, 36, c.mode); }), c.error);
    EXPECT_EQ(f.rt.files.Find(2), nullptr);
  }
}

TEST(OpenFile, SharingViolationIsPermissionDenied) {
  FilesFixture f;
  // File 1 denies others any access. The second open is also random, so the check for one path
  // under two numbers lets it through and the refusal comes from DOS.
  OpenFile(f.rt, "SHARED.DAT", 1, 36, kRandom | kDenyAll);
  f.ClearTrace();
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "SHARED.DAT", 2, 36, kRandom); }), 70);
  // Each lower access code was tried before DOS was asked why.
  const std::vector<std::string> opens = f.TraceOf("3Dh");
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_NE(opens[0].find("mode=02h"), std::string::npos);
  EXPECT_NE(opens[1].find("mode=01h"), std::string::npos);
  EXPECT_NE(opens[2].find("mode=00h"), std::string::npos);
  // The reason is asked for once, after the last retry, and turns the refusal into 70.
  EXPECT_EQ(f.TraceOf("59h").size(), 1u);
}

// The sharing bits move down by a byte, so 0x1000 becomes 10h, and the access request 0x0200
// becomes the DOS code 1 for writing. Together they are 11h.
TEST(OpenFile, SharingFieldReachesDosOpenMode) {
  FilesFixture f;
  OpenFile(f.rt, "C:\\S.DAT", 1, 36, kRandom | kDenyAll | kAccessWrite);
  const std::vector<std::string> opens = f.TraceOf("3Dh");
  ASSERT_FALSE(opens.empty());
  // S.DAT is new, so an earlier 3Dh fails before the file is created; the last one is the open
  // whose handle is kept.
  EXPECT_NE(opens.back().find("mode=11h"), std::string::npos);
}

// Without an access request a refused open is retried with less access, in the order 02h, 01h,
// 00h. A request fixes the access code, so a refusal then ends in 75 at once.
TEST(OpenFile, ReadOnlyFileIsOpenedWithLessAccess) {
  FilesFixture f;
  f.machine.WriteFile("RO.DAT", "keep");
  std::filesystem::permissions(f.machine.HostPath("RO.DAT"), std::filesystem::perms(0444));
  OpenFile(f.rt, "RO.DAT", 1, 36, kRandom);
  // Read and write, then write only, are refused; reading is what is left.
  const std::vector<std::string> opens = f.TraceOf("3Dh");
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_NE(opens[1].find("mode=01h"), std::string::npos);
  EXPECT_NE(opens[2].find("mode=00h"), std::string::npos);
  EXPECT_NE(opens[2].find("-> handle"), std::string::npos);

  // With an access request there is no retry.
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "RO.DAT", 2, 36, kRandom | kAccessWrite); }), 75);
  EXPECT_EQ(f.machine.ReadFile("RO.DAT"), "keep");
}

// The fault refuses only the first open, so the retry for writing only succeeds. Append has to
// read the end of the file to find its mark, so that handle is of no use and is closed again
// before 75 is raised.
TEST(OpenFile, AppendOpenedForWritingOnlyIsRefused) {
  FilesFixture f;
  f.machine.WriteFile("LOG.TXT", "");
  f.machine.faults().FailNth(DosFunction::kOpen, 1, DosError::kAccessDenied);
  f.ClearTrace();
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "LOG.TXT", 1, -1, kAppend); }), 75);
  // 19h and 47h ask for the current drive and directory, which the bare name needs to become a
  // full path.
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"19h", "47h", "3Dh", "3Dh", "3Eh"}));
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
}

// Append looks for the mark in the last 128 bytes only. The last row has 201 bytes, so the search
// starts at 201 - 128 = 73 and finds a mark right there, although the file begins with one.
// Without a mark the position is the file's length.
TEST(OpenFile, AppendStartsAtTheEndOfFileMark) {
  struct Case {
    std::string content;
    std::string position;  // where the file pointer ends
  };
  // The first text is split after the mark because the letters DEF are hexadecimal digits and
  // would otherwise be read as part of the escape.
  const std::vector<Case> cases = {
      {"ABC\x1A"
       "DEF",
       "position 3"},
      {"ABCDEF", "position 6"},
      {std::string(200, 'x') + "\x1A", "position 200"},
      {std::string(200, '\x1A') + "x", "position 73"},  // the first mark of the last 128 bytes
  };
  for (const Case& c : cases) {
    FilesFixture f;
    f.machine.WriteFile("LOG.TXT", c.content);
    OpenFile(f.rt, "LOG.TXT", 1, -1, kAppend);
    // Opening for append may move the pointer more than once; the last move decides where writing
    // starts.
    const std::vector<std::string> seeks = f.TraceOf("42h");
    ASSERT_FALSE(seeks.empty());
    EXPECT_NE(seeks.back().find("-> " + c.position), std::string::npos) << seeks.back();
  }
}

// Opening for output only marks the old content for cutting. The close does it with a write of 0
// bytes at the start, which makes DOS end the file at the pointer.
TEST(OpenFile, OutputModeCutsTheFileWhenClosed) {
  FilesFixture f;
  f.machine.WriteFile("OUT.TXT", "old text");
  OpenFile(f.rt, "OUT.TXT", 1, -1, kOutput);
  EXPECT_TRUE(f.rt.files.Find(1)->Has(FlagTruncatePending));
  f.ClearTrace();
  CloseFiles(f.rt, {});
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"40h", "42h", "3Eh"}));
  EXPECT_NE(f.Trace()[0].find("count=0"), std::string::npos);
  EXPECT_EQ(f.machine.ReadFile("OUT.TXT"), "");
}

TEST(OpenFile, CharacterDeviceGetsRawModeAndItsFlags) {
  testing::ScriptedMachineOptions options;
  // Mapping the drive to the host's device directory lets a real character device be opened
  // through an ordinary DOS path.
  options.hostDrives = {{'D', "/dev"}};
  FilesFixture f("", options);
  // D: is the host's device directory.
  f.ClearTrace();
  OpenFile(f.rt, "D:\\NULL", 1, -1, kAppend);
  const FileEntry* entry = f.rt.files.Find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->Has(FlagCharDevice));
  EXPECT_FALSE(entry->Has(FlagConsoleOut));
  EXPECT_EQ(entry->recordLength, 1);
  EXPECT_TRUE(entry->Is(FileMode::kOutput));  // append becomes output
  EXPECT_FALSE(entry->Has(FlagTruncatePending));
  // Raw mode: the information's low byte with bit 5 set, the high byte 0.
  const auto info = f.machine.host().GetDeviceInfo(entry->handle);
  ASSERT_TRUE(info);
  // Of the device information only bits 7, 1 and 0 go into the flags; the mask 0x83 leaves out the
  // raw mode bit 5 that the open has just set.
  EXPECT_EQ(entry->flags, FlagMoreData | (info.value & 0x83));
  const std::vector<std::string> raw = f.TraceOf("4401h");
  ASSERT_EQ(raw.size(), 1u);
  // DOS demands a high byte of 0 when device information is set, so the word read back is cut to
  // its low byte before bit 5 is added.
  EXPECT_NE(raw[0].find("info=" + machine::TraceHex((info.value & 0xFF) | 0x20, 4)),
            std::string::npos)
      << raw[0];

  // A failure to set raw mode removes the entry and closes its handle.
  f.machine.faults().FailNth(DosFunction::kSetDeviceInfo, 2, DosError::kInvalidFunction);
  // The first open made set call 1, so the fault lands on the second open. File 1 stays open
  // throughout, so the number of handles is compared with this count and not with 0.
  const std::size_t openBefore = f.machine.faults().OpenFiles();
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "D:\\NULL", 2, 36, kRandom); }), 57);
  EXPECT_EQ(f.rt.files.Find(2), nullptr);
  EXPECT_EQ(f.machine.faults().OpenFiles(), openBefore);
}

// Access denied from a create has two causes, and only the extended error separates them: a full
// directory is 67, a real denial 75. Old DOS cannot be asked, so the same refusal becomes 67
// there.
TEST(OpenFile, CreateRefusalsByTheirCause) {
  struct Case {
    const char* what;
    DosError error;
    std::optional<DosError> extended;
    std::uint8_t dosMajor;
    std::uint16_t mode;
    ErrorCode raised;
  };
  const std::vector<Case> cases = {
      {"no directory entry left", DosError::kAccessDenied, DosError::kCannotMake, 5, kRandom, 67},
      {"access denied", DosError::kAccessDenied, DosError::kAccessDenied, 5, kRandom, 75},
      {"access denied, old DOS", DosError::kAccessDenied, DosError::kAccessDenied, 2, kRandom, 67},
      {"file not found", DosError::kFileNotFound, std::nullopt, 5, kRandom, 53},
      {"no handle, random", DosError::kTooManyOpenFiles, std::nullopt, 5, kRandom, 75},
      {"no handle, output", DosError::kTooManyOpenFiles, std::nullopt, 5, kOutput, 67},
      {"path not found", DosError::kPathNotFound, std::nullopt, 5, kRandom, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f;
    // Overrides the version the fixture recorded, so that one row can run as DOS 2 on the same
    // machine.
    f.rt.frame.dosMajorVersion = c.dosMajor;
    f.machine.faults().FailNth(DosFunction::kCreate, 1, c.error, c.extended);
    EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "NEW.DAT", 1, 36, c.mode); }), c.raised);
    EXPECT_FALSE(f.machine.Exists("NEW.DAT"));
  }
}

// A new file takes two opens: the first finds nothing, then come the create and the close of its
// handle, and the second open gets the handle to keep. The rows fail either that close or the
// second open.
TEST(OpenFile, RefusalsAfterTheFileWasCreated) {
  struct Case {
    const char* what;
    DosFunction function;
    int nth;
    DosError error;
    std::optional<DosError> extended;
    ErrorCode raised;
  };
  const std::vector<Case> cases = {
      {"second open: file not found", DosFunction::kOpen, 2, DosError::kFileNotFound, {}, 53},
      {"second open: path not found", DosFunction::kOpen, 2, DosError::kPathNotFound, {}, 75},
      {"second open: sharing", DosFunction::kOpen, 2, DosError::kAccessDenied,
       DosError::kSharingViolation, 70},
      {"close of the new file", DosFunction::kClose, 1, DosError::kInvalidHandle, {}, 75},
      {"close of the new file: lock", DosFunction::kClose, 1, DosError::kInvalidHandle,
       DosError::kLockViolation, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f;
    // The last argument makes the refusal last for later calls too. Access denied needs it,
    // because the retries with less access would otherwise succeed and no error would be raised.
    f.machine.faults().FailNth(c.function, c.nth, c.error, c.extended,
                               c.error == DosError::kAccessDenied);
    EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "NEW.DAT", 1, 36, kRandom); }), c.raised);
    EXPECT_EQ(f.rt.files.Find(1), nullptr);
    // What the create made stays on the disk, empty.
    EXPECT_EQ(f.machine.ReadFile("NEW.DAT"), "");
  }
}

TEST(OpenFile, InputModeRefusals) {
  FilesFixture f;
  f.machine.WriteFile("IN.TXT", "x");
  // The fault covers one call only, so a retry would have opened the file. Error 70 therefore also
  // shows that input mode tries once.
  f.machine.faults().FailNth(DosFunction::kOpen, 1, DosError::kAccessDenied,
                             DosError::kSharingViolation);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "IN.TXT", 1, -1, kInput); }), 70);
  // The refused open above was call 1, so this one is call 2. A lack of handles is 53 in input
  // mode, unlike the 75 of random mode.
  f.machine.faults().FailNth(DosFunction::kOpen, 2, DosError::kTooManyOpenFiles);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "IN.TXT", 1, -1, kInput); }), 53);
}

TEST(OpenFile, AccessAndSharingRequestsNeedDos3) {
  FilesFixture f;
  f.rt.frame.dosMajorVersion = 2;
  // The name is empty as well, which alone would be 52; 73 shows that the version check comes
  // before the name check.
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "", 1, 36, kRandom | kAccessWrite); }), 73);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "X.DAT", 1, 36, kRandom | kDenyAll); }), 73);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "X.DAT", 1, 36, kRandom); }), 0);
  // Old DOS is not asked for the extended error: access denied is 75.
  f.machine.faults().FailNth(DosFunction::kOpen, 1, DosError::kAccessDenied,
                             DosError::kSharingViolation, true);
  f.ClearTrace();
  // The faulted open has a sharing violation behind it, which would be 70 if 59h were called; with
  // version 2 recorded it stays 75.
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, "X.DAT", 2, 36, kRandom); }), 75);
  EXPECT_TRUE(f.TraceOf("59h").empty());
}

// The entry gets its space only after DOS has opened the file, so running out of near data must
// close the handle again. Otherwise it would stay open with no entry to close it through.
TEST(OpenFile, NoRoomForTheEntryClosesTheHandle) {
  const std::string_view path = "C:\\BIG.DAT";
  // One byte less than the entry needs.
  FilesFixture f("", {}, FileEntryCost(36, path.size()) - 1);
  EXPECT_EQ(f.Raised([&] { OpenFile(f.rt, path, 1, 36, kRandom); }), 7);
  EXPECT_TRUE(f.rt.files.entries.empty());
  EXPECT_EQ(f.machine.faults().OpenFiles(), 0u);
  EXPECT_EQ(f.TraceFunctions().back(), "3Eh");
  EXPECT_EQ(f.rt.nearData.used(), 0u);

  // One byte more and it fits.
  FilesFixture g("", {}, FileEntryCost(36, path.size()));
  EXPECT_EQ(g.Raised([&] { OpenFile(g.rt, path, 1, 36, kRandom); }), 0);
  // The entry uses up the near data exactly, so its cost is neither too low nor too high.
  EXPECT_EQ(g.rt.nearData.available(), 0u);
}

}  // namespace
}  // namespace morvalen
