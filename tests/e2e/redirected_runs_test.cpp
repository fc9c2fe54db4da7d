// Whole runs of the program with standard input and output redirected: the
// exact bytes on standard output, the exit code, and the files left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "e2e/test_files.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

// Each test makes its own temporary directory, chains setters on a BinaryRun, hands it to
// RunBinary and compares the result with text built from ProgressLines and Report. The two
// parameterized suites, CompleteRun for counts and TestFilePlace for directories, run one body
// over a table of cases; the single tests cover errors, handle limits, input endings and
// environment settings. A run that ends normally must leave its directory empty, while one stopped
// during the open pass is compared with FirstPassFiles, because the files made so far stay.
struct CountCase {
  std::string input;
  std::string output;
};

// The typed count stands for the case in test output.
void PrintTo(const CountCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.input);
}

class CompleteRun : public ::testing::TestWithParam<CountCase> {};

TEST_P(CompleteRun, EndsNormallyAndLeavesNothing) {
  TemporaryDirectory temp;
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp.path()).Input(GetParam().input));
  EXPECT_EQ(result.output, GetParam().output);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

// Zero and negative counts print no progress line. 255 is the highest count that can complete,
// since file number 256 is refused.
INSTANTIATE_TEST_SUITE_P(
    Counts, CompleteRun,
    ::testing::Values(CountCase{"0\r\n", "? 0\r\n"}, CountCase{"-5\r\n", "? -5\r\n"},
                      CountCase{"1\r\n", "? 1\r\n" + ProgressLines(1, 1)},
                      CountCase{"3\r\n", "? 3\r\n" + ProgressLines(1, 3)},
                      CountCase{"255\r\n", "? 255\r\n" + ProgressLines(1, 255)}),
    [](const auto& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the input is
      // cut at the carriage return and a minus sign is spelled out. Index 5 is the first character
      // after "Count": "-5\r\n" gives "Count-5", then "CountMinus5".
      std::string name = "Count" + param.param.input.substr(0, param.param.input.find('\r'));
      if (name[5] == '-') name.replace(5, 1, "Minus");
      return name;
    });

// DOS reads "WORK." as "WORK": a TEMP that ends in a dot names the directory.
TEST(RedirectedRun, TempWithATrailingDotIsANormalRun) {
  TemporaryDirectory drive;
  fs::create_directories(drive.path() / "work");
  const struct {
    bool mountDrive;  // drive C: on the test directory, else on the host root
    std::string temp;
  } cases[] = {
      {false, (drive.path() / "work.").string()},
      {true, "C:\\WORK."},
      {true, "c:\\work.\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temp);
    BinaryRun run;
    if (c.mountDrive) run.Set("MORVALEN_DRIVE_C", drive.path());
    const BinaryResult result = RunBinary(run.Set("TEMP", c.temp).Input("3\r\n"));
    EXPECT_EQ(result.output, "? 3\r\n" + ProgressLines(1, 3));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(FilesIn(drive.path() / "work").empty());
    // The parent is checked too, so that files left beside work, rather than in it, also fail the
    // test.
    EXPECT_TRUE(FilesIn(drive.path()).empty());
  }
}

TEST(RedirectedRun, FileNumber256IsRefusedAfterItsLine) {
  TemporaryDirectory temp;
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp(temp.path()).Input("300\r\n").HandleLimit(1024));
  // A file's progress line is written before its open, so 256 lines go with only 255 files.
  EXPECT_EQ(result.output, "? 300\r\n" + ProgressLines(1, 256) +
                               Report("Bad file name or number", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 52);
  EXPECT_EQ(FilesIn(temp.path()), FirstPassFiles(255));
}

TEST(RedirectedRun, NoHandleLeftStopsAtThatFile) {
  TemporaryDirectory temp;
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp(temp.path()).Input("100\r\n").HandleLimit(20));
  // The standard handles and whatever the machine holds take some of the
  // 20; the first file without a handle is the last one with a line.
  const std::size_t reportAt = result.output.find("\r\n\r\n");
  // This has to end the test: npos + 2 wraps round to 1, and the parsing below would then throw on
  // a one-character string.
  ASSERT_NE(reportAt, std::string::npos) << result.output;
  // The match is the last progress line's own ending followed by the line break that begins the
  // report; adding 2 keeps the first of these.
  const std::string lines = result.output.substr(0, reportAt + 2);
  const std::size_t lastLine = lines.rfind(" 36  ");
  const int failed = std::stoi(lines.substr(lastLine + 5));
  EXPECT_GT(failed, 10);
  EXPECT_LT(failed, 20);
  EXPECT_EQ(result.output, "? 100\r\n" + ProgressLines(1, failed) +
                               Report("Path/File access error", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 75);
  EXPECT_EQ(FilesIn(temp.path()), FirstPassFiles(failed - 1));
}

TEST(RedirectedRun, MissingTempDirectoryStopsAtTheFirstOpen) {
  TemporaryDirectory temp;
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp.path() / "missing").Input("3\r\n"));
  EXPECT_EQ(result.output,
            "? 3\r\n" + ProgressLines(1, 1) + Report("Path not found", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 76);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

// Where the files go is seen by stopping the run at file 3: a read-only file
// of that name refuses the writes, and files 1 and 2 stay where they were
// made. The run works in WORK\SUB of the test directory.
struct PlaceCase {
  std::string name;
  bool mountDrive;  // drive C: on the test directory, else on the host root
  bool setTemp;
  std::string temp;       // "<drive>" stands for the host path of drive C:
  std::string directory;  // where the files are expected, within drive C:
};

// The case's name stands for it in test output.
void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class TestFilePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TestFilePlace, FilesGoWhereTempSays) {
  TemporaryDirectory drive;
  fs::create_directories(drive.path() / "WORK" / "SUB");
  const fs::path files = drive.path() / GetParam().directory;
  // The blocker must be in place before the run starts. File 3 still opens, so the report carries
  // the address of the record write and not that of the open.
  MakeReadOnlyFile(files / TestFileName(3), "blocker");

  BinaryRun run;
  if (GetParam().mountDrive) run.Set("MORVALEN_DRIVE_C", drive.path());
  // Without setTemp the variable is not set at all, which is a different case from setting it to
  // an empty string.
  if (GetParam().setTemp) {
    std::string temp = GetParam().temp;
    if (const auto at = temp.find("<drive>"); at != std::string::npos) {
      temp.replace(at, 7, drive.path().string());
    }
    run.Set("TEMP", temp);
  }
  const BinaryResult result = RunBinary(run.Input("5\r\n").In(drive.path() / "WORK" / "SUB"));
  EXPECT_EQ(result.output, "? 5\r\n" + ProgressLines(1, 3) +
                               Report("Path/File access error", kOpenWriteRecordAddress));
  EXPECT_EQ(result.exitCode, 75);
  auto expected = FirstPassFiles(2);
  expected[TestFileName(3)] = "blocker";
  EXPECT_EQ(FilesIn(files), expected);
}

// The unset case has to mount the drive, or the root of C: would be the host's own root. In the
// last case WORK\SUB\SUB does not exist, yet SUB\..\.. from WORK\SUB must still come out as WORK.
INSTANTIATE_TEST_SUITE_P(
    Temp, TestFilePlace,
    ::testing::Values(PlaceCase{"UnsetMeansTheRootOfTheCurrentDrive", true, false, "", ""},
                      PlaceCase{"HostPath", false, true, "<drive>/WORK", "WORK"},
                      PlaceCase{"EndingInSeparator", false, true, "<drive>/WORK/", "WORK"},
                      PlaceCase{"DosForm", true, true, "C:\\WORK", "WORK"},
                      PlaceCase{"DosFormLowerCase", true, true, "c:\\work\\", "WORK"},
                      PlaceCase{"Relative", true, true, "..", "WORK"},
                      PlaceCase{"RelativeToTheCurrentDirectory", true, true, "SUB\\..\\..",
                                "WORK"}),
    [](const auto& param) { return param.param.name; });

TEST(RedirectedRun, CarriageReturnEndsTheLineAndLineFeedStaysUnread) {
  TemporaryDirectory temp;
  const std::string input = "12\r\nnext reader";
  std::string name = (testing::ScratchRoot() / "morvalen-shared-input-XXXXXX").string();
  const int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the unlinked file alive, so nothing is left on disk however the test
  // ends.
  unlink(name.c_str());
  ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Writing left the offset at the end of the file. The run shares this descriptor's offset, so it
  // must start at 0, and the read after the run picks up exactly where the program stopped.
  lseek(fd, 0, SEEK_SET);
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp.path()).InputFrom(fd));
  EXPECT_EQ(result.output, "? 12\r\n" + ProgressLines(1, 12));
  EXPECT_EQ(result.exitCode, 0);
  char rest[32] = {};
  const ssize_t n = read(fd, rest, sizeof rest);
  close(fd);
  // A failed read returns -1, which would turn into a huge length if it were cast unchecked.
  EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), "\nnext reader");
}

TEST(RedirectedRun, LineFeedAloneDoesNotEndTheLine) {
  TemporaryDirectory temp;
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp.path()).Input("12\n"));
  // The typed 12 is not echoed, because no carriage return ever completed the line.
  EXPECT_EQ(result.output, "? " + Report("Input past end of file", kInputItemsAddress));
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

TEST(RedirectedRun, No87ValueIsShownBeforeThePrompt) {
  TemporaryDirectory temp;
  const BinaryResult shown =
      RunBinary(BinaryRun{}.Temp(temp.path()).Set("NO87", "x").Input("1\r\n"));
  EXPECT_EQ(shown.output, "x\r\n? 1\r\n" + ProgressLines(1, 1));
  EXPECT_EQ(shown.exitCode, 0);
  // A value of spaces only counts as none: not even an empty line comes before the prompt.
  const BinaryResult blank =
      RunBinary(BinaryRun{}.Temp(temp.path()).Set("NO87", "   ").Input("1\r\n"));
  EXPECT_EQ(blank.output, "? 1\r\n" + ProgressLines(1, 1));
  EXPECT_EQ(blank.exitCode, 0);
}

TEST(RedirectedRun, BreakByteEndsTheRunBeforeAnyFile) {
  TemporaryDirectory temp;
  // The string is joined from pieces because a hex escape takes every hex digit after it: "\x035"
  // would be the single character 0x35, the digit 5.
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp(temp.path()).Input(std::string("12") + '\x03' + "5\r\n"));
  EXPECT_EQ(result.output, "? *Break*");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

// 2.10 is the lowest version accepted. 2.0 gets a message, while 1.0 ends with the same exit code
// and no output. The directory check at the end covers all three runs.
TEST(RedirectedRun, OldDosVersions) {
  TemporaryDirectory temp;
  const BinaryResult dos20 =
      RunBinary(BinaryRun{}.Temp(temp.path()).Set("MORVALEN_DOS_VERSION", "2.0").Input("3\r\n"));
  EXPECT_EQ(dos20.output, "\r\nRequires DOS 2.10 or later\r\n");
  EXPECT_EQ(dos20.exitCode, 255);
  const BinaryResult dos10 =
      RunBinary(BinaryRun{}.Temp(temp.path()).Set("MORVALEN_DOS_VERSION", "1.0").Input("3\r\n"));
  EXPECT_EQ(dos10.output, "");
  EXPECT_EQ(dos10.exitCode, 255);
  const BinaryResult dos210 =
      RunBinary(BinaryRun{}.Temp(temp.path()).Set("MORVALEN_DOS_VERSION", "2.10").Input("1\r\n"));
  EXPECT_EQ(dos210.output, "? 1\r\n" + ProgressLines(1, 1));
  EXPECT_EQ(dos210.exitCode, 0);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

TEST(RedirectedRun, LostStandardOutputStillDeletesTheFiles) {
  for (const OutputSink sink : {OutputSink::kDevFull, OutputSink::kClosedPipe}) {
    TemporaryDirectory temp;
    const BinaryResult result =
        RunBinary(BinaryRun{}.Temp(temp.path()).Input("3\r\n").Output(sink));
    // Exit code 1 reports the lost output, and the empty directory shows that the run still went
    // on to delete its files.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(FilesIn(temp.path()).empty());
  }
}

}  // namespace
}  // namespace morvalen::e2e
