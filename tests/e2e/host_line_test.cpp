// The host's line on standard error for each way a run ends with a report
// (or ends at once), word for word: every one says why in the host's words,
// names paths as the user spelled them, and lists as staying only the files
// of this run that are still there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

// The texts are functions of the scratch directory because its path, known only when the test
// runs, appears in many of them. `run` may also create links and files there before the program
// starts.
struct LineCase {
  std::string name;
  std::function<BinaryRun(const fs::path& dir)> run;
  int exitCode;
  std::function<std::string(const fs::path& dir)> output;  // standard output, exactly
  std::function<std::string(const fs::path& dir)> line;    // standard error, exactly
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

// The DOS form of a host directory below the root, as the run-time makes it
// of an absolute TEMP: upper case, "/" kept.
std::string DosForm(const fs::path& dir) {
  // Taking 32 from a lower-case letter gives its capital: 'a' is 97 and 'A' is 65, so "/tmp/x"
  // becomes "C:/TMP/X". Long names are not shortened here; a caller that expects a shortened name
  // passes it in that form.
  std::string form = "C:";
  for (char c : dir.string()) form += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return form;
}

class HostLineFor : public ::testing::TestWithParam<LineCase> {};

TEST_P(HostLineFor, SaysWhyInTheHostsWords) {
  TemporaryDirectory scratch;
  const LineCase& c = GetParam();
  const BinaryResult result = RunBinary(c.run(scratch.path()));
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.output, c.output(scratch.path()));
  EXPECT_EQ(result.errorOutput, c.line(scratch.path()));
}

// `files` counts the file whose open failed, because its progress line comes before the open: 1
// means that no file was opened, 2 that file 1 was. The echoed "3" ties this to runs with the
// input "3\r".
std::string OpenReport(int files, const std::string& text) {
  return "? 3\r\n" + ProgressLines(1, files) + Report(text, kOpenFileAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, HostLineFor,
    ::testing::Values(
        LineCase{"ARefusedCharacterInADosPath",
                 [](auto&) { return BinaryRun{}.Temp("C:\\A+B").Input("3\r"); }, 64,
                 [](auto&) { return OpenReport(1, "Bad file name"); },
                 [](auto&) {
                   return std::string(
                       "morvalen: run-time error 64: TEMP is C:\\A+B, and DOS "
                       "cannot read it: \"A+B\" holds \"+\", which a DOS name "
                       "cannot hold\n");
                 }},
        LineCase{"ADotAfterALongNameInADosPath",
                 [](auto&) { return BinaryRun{}.Temp("C:\\TMP\\Documents.old").Input("3\r"); }, 64,
                 [](auto&) { return OpenReport(1, "Bad file name"); },
                 [](auto&) {
                   // "Documents" has nine characters, one more than the eight before a DOS name's
                   // dot. The dot that DOS puts after "Document" is the first, which makes the
                   // written one before "old" the second.
                   return std::string(
                       "morvalen: run-time error 64: TEMP is C:\\TMP\\Documents.old, and DOS "
                       "cannot read it: \"Documents.old\" has a dot after 8 characters: DOS "
                       "puts one there itself, so it is a second dot\n");
                 }},
        LineCase{"AHostDirectoryThatIsNotThere",
                 [](auto& dir) { return BinaryRun{}.Temp(dir / "a+b").Input("3\r"); }, 64,
                 [](auto&) { return OpenReport(1, "Bad file name"); },
                 [](auto& dir) {
                   // Nothing creates "a+b", so the line is expected to give both reasons: the
                   // character DOS refuses and the host's own answer to stat.
                   const std::string temp = (dir / "a+b").string();
                   return "morvalen: run-time error 64: TEMP is " + temp +
                          ", and DOS cannot read it: \"a+b\" holds \"+\", which a DOS name "
                          "cannot hold; stat " +
                          temp + ": No such file or directory\n";
                 }},
        LineCase{"AnUnmountedDrive", [](auto&) { return BinaryRun{}.Temp("D:\\TMP").Input("3\r"); },
                 76, [](auto&) { return OpenReport(1, "Path not found"); },
                 [](auto&) {
                   // RunBinary passes on only the variables set in the case, so a MORVALEN_DRIVE_D
                   // in the tester's own environment cannot mount the drive.
                   return std::string(
                       "morvalen: run-time error 76: drive D: is not mounted; "
                       "MORVALEN_DRIVE_D=<host directory> mounts it\n");
                 }},
        LineCase{
            "ADriveMountedThroughALinkLoop",
            [](auto& dir) {
              // The relative target "loop" is looked up in the link's own directory, so the link
              // points to itself and the host gives up following it.
              fs::create_symlink("loop", dir / "loop");
              return BinaryRun{}.Set("MORVALEN_DRIVE_D", dir / "loop").Temp("D:\\").Input("3\r");
            },
            76, [](auto&) { return OpenReport(1, "Path not found"); },
            [](auto& dir) {
              const std::string loop = (dir / "loop").string();
              return "morvalen: run-time error 76: stat " + loop +
                     ": Too many levels of symbolic links; MORVALEN_DRIVE_D is " + loop + "\n";
            }},
        LineCase{"ADriveMountedOnAFile",
                 [](auto& dir) {
                   std::ofstream(dir / "file") << "x";
                   return BinaryRun{}.Set("MORVALEN_DRIVE_E", dir / "file").Temp("E:").Input("3\r");
                 },
                 76, [](auto&) { return OpenReport(1, "Path not found"); },
                 [](auto& dir) {
                   const std::string file = (dir / "file").string();
                   // The drive is mounted on a plain file, and the slash after its name is what
                   // makes stat answer "Not a directory".
                   return "morvalen: run-time error 76: stat " + file +
                          "/: Not a directory; MORVALEN_DRIVE_E is " + file + "\n";
                 }},
        LineCase{"ATempThroughALinkLoop",
                 [](auto& dir) {
                   fs::create_symlink("loop", dir / "loop");
                   return BinaryRun{}.Temp(dir / "loop" / "x").Input("3\r");
                 },
                 76, [](auto&) { return OpenReport(1, "Path not found"); },
                 [](auto& dir) {
                   // The stat part names the link where the lookup fails, not the "x" below it,
                   // while TEMP is quoted whole.
                   return "morvalen: stat " + (dir / "loop").string() +
                          ": Too many levels of symbolic links; TEMP is " +
                          (dir / "loop" / "x").string() + ", which DOS reads as " +
                          DosForm(dir / "loop" / "x") + "\n";
                 }},
        LineCase{"AMissingDirectoryAsTheUserSpelledIt",
                 [](auto& dir) {
                   return BinaryRun{}.Temp(dir / "this-is-a-long-directory-name").Input("3\r");
                 },
                 76, [](auto&) { return OpenReport(1, "Path not found"); },
                 [](auto& dir) {
                   const std::string temp = (dir / "this-is-a-long-directory-name").string();
                   // The DOS form keeps the first eight characters, "this-is-", puts a dot after
                   // them and takes the next three, "a-l", which gives THIS-IS-.A-L. The rest is
                   // dropped, so the line also has to quote the name as the user wrote it.
                   return "morvalen: stat " + temp + ": No such file or directory; TEMP is " +
                          temp + ", which DOS reads as " + DosForm(dir / "THIS-IS-.A-L") + "\n";
                 }},
        LineCase{"DosTwoZero",
                 [](auto& dir) {
                   // 2.0 counts as 2.00, below the 2.10 needed. The output has no "? " prompt, so
                   // the run must end before it asks for a count.
                   return BinaryRun{}.Temp(dir).Set("MORVALEN_DOS_VERSION", "2.0").Input("3\r");
                 },
                 255, [](auto&) { return std::string("\r\nRequires DOS 2.10 or later\r\n"); },
                 [](auto&) {
                   return std::string(
                       "morvalen: fatal error 9800h: MORVALEN_DOS_VERSION is 2.0, "
                       "so DOS reports version 2.00, and the program needs 2.10 "
                       "or later\n");
                 }},
        LineCase{"DosBelowTwo",
                 [](auto& dir) {
                   return BinaryRun{}.Temp(dir).Set("MORVALEN_DOS_VERSION", "1.9").Input("3\r");
                 },
                 255, [](auto&) { return std::string(); },
                 [](auto&) {
                   // The digit after the dot counts as tens, so 1.9 is 1.90 and not 1.09. Unlike
                   // version 2.0, this one is expected to leave standard output empty.
                   return std::string(
                       "morvalen: MORVALEN_DOS_VERSION is 1.9, so DOS reports "
                       "version 1.90, and the program needs 2.10 or later\n");
                 }},
        LineCase{
            "AFullDisk",
            [](auto& dir) {
              return BinaryRun{}.Temp(dir).Input("3\r").Output(OutputSink::kDevFull);
            },
            1, [](auto&) { return std::string(); },
            [](auto&) { return std::string("morvalen: write error: No space left on device\n"); }},
        LineCase{"AReaderGone",
                 [](auto& dir) {
                   // The reading end is closed before the program starts, so its first write
                   // fails. The program must outlive SIGPIPE to write its line: killed by the
                   // signal, it would leave exitCode at -1.
                   return BinaryRun{}.Temp(dir).Input("3\r").Output(OutputSink::kClosedPipe);
                 },
                 1, [](auto&) { return std::string(); },
                 [](auto&) { return std::string("morvalen: write error: Broken pipe\n"); }},
        // The link met at file 2 was never this run's file: only file 1
        // stays.
        LineCase{"ALinkNamedLikeATestFile",
                 [](auto& dir) {
                   fs::create_symlink("elsewhere", dir / "_T002.TMP");
                   return BinaryRun{}.Temp(dir).Input("3\r");
                 },
                 75, [](auto&) { return OpenReport(2, "Path/File access error"); },
                 [](auto& dir) {
                   return "morvalen: open " + (dir / "_T002.TMP").string() +
                          ": refused, a symbolic link stands there; _T001.TMP stays in " +
                          dir.string() + "\n";
                 }}),
    [](const auto& param) { return param.param.name; });

// A directory name with ESC, CR, LF and bytes that are not UTF-8: the line
// stays one line, with no byte below 20h before its end.
TEST(HostLine, ControlBytesInADirectoryNameAreQuoted) {
  TemporaryDirectory scratch;
  // 1Bh is ESC, and its escape ends at "[", which is no hex digit. The byte FFh occurs in no valid
  // UTF-8 text.
  const fs::path odd = scratch.path() / "c\x1B[2J\r\n\xFF";
  fs::create_directories(odd / "sub");
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp("sub").In(odd).Input("9\r").HandleLimit(6));
  EXPECT_EQ(result.exitCode, 75);
  // The last quote is left open on purpose: each use below adds its own end, "/_T003.TMP'" or just
  // "'". CR, LF and FFh (octal 377) stand side by side and share one $'...' piece.
  const std::string quoted = "'" + scratch.path().string() + "/c'$'\\033''[2J'$'\\r\\n\\377''/sub";
  EXPECT_EQ(result.errorOutput, "morvalen: open " + quoted +
                                    "/_T003.TMP': Too many open files; ulimit -n is 6; "
                                    "_T001.TMP, _T002.TMP stay in " +
                                    quoted + "'\n");
  ASSERT_FALSE(result.errorOutput.empty());
  // Stops one short of the end, because the last byte is the newline that ends the line.
  for (std::size_t i = 0; i + 1 < result.errorOutput.size(); ++i) {
    // Plain char may be signed, and a byte from 80h up would then be negative and fail the
    // comparison; the cast prevents that.
    EXPECT_GE(static_cast<unsigned char>(result.errorOutput[i]), 0x20) << i;
  }
}

// A trace file that cannot be opened is said on one line too, its name
// quoted.
TEST(HostLine, ATraceThatCannotBeOpenedIsQuoted) {
  TemporaryDirectory scratch;
  // The directory with ESC in its name is never created, so opening the trace inside it must fail.
  const std::string missing = (scratch.path() / "no\x1B[2J" / "trace").string();
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp(scratch.path()).Set("MORVALEN_TRACE", missing).Input("1\r"));
  // A trace that cannot be opened costs only the trace: the run goes on and ends with 0.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errorOutput, "morvalen: no trace: cannot open '" + scratch.path().string() +
                                    "/no'$'\\033''[2J/trace': No such file or directory\n");
}

// A read-only test file of another user stops the run at file 1: it stays,
// and the line names it with its owner, not as a file of this run.
TEST(HostLine, AnotherUsersFileIsNamedWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  TemporaryDirectory scratch;
  const fs::path file = scratch.path() / "_T001.TMP";
  // The stream is a temporary and closes here, so the content is written before the file becomes
  // read-only and changes owner.
  std::ofstream(file) << "theirs";
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(scratch.path()).Input("3\r"));
  EXPECT_EQ(result.exitCode, 75);
  // The owner by name where the host's user list has one.
  std::string owner = "uid 65534";
  std::ifstream users("/etc/passwd");
  for (std::string entry; std::getline(users, entry);) {
    const std::size_t name = entry.find(':');
    const std::size_t password = entry.find(':', name + 1);
    // An entry reads name:password:number:..., so the number starts after the second colon. In
    // "nobody:x:65534:" the colons are at 6 and 8, and the six characters from 9 on are "65534:".
    // The colon in the comparison keeps a longer number such as 655341 from matching.
    if (password != std::string::npos && entry.compare(password + 1, 6, "65534:") == 0) {
      owner = entry.substr(0, name);
      break;
    }
  }
  // The file has a test file's name, yet the line must not say that it stays, as it does for files
  // that the run made itself.
  EXPECT_EQ(result.errorOutput, "morvalen: open " + file.string() +
                                    ": refused, a read-only file stands there; _T001.TMP in " +
                                    scratch.path().string() + " belongs to " + owner +
                                    ", not to this run\n");
}

}  // namespace
}  // namespace morvalen::e2e
