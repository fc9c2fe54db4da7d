// The line after an error report: what it says for each set of facts the
// host gathered.
#include "machine/diagnosis/host_diagnosis.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace morvalen::machine {
namespace {

// Pins the exact wording that turns the facts gathered about a failed run into the line the user
// reads. NameList shortens a list of file names, and DiagnosisLine takes a DiagnosisFacts, chooses
// the cause to name and appends what stays behind, where the forms of NameList show up again.
// OldDosLine and OutputLostLine make their lines from a single fact. The facts are filled in by
// hand, without a failing host call, so a case depends neither on the state of the host nor on the
// case before it.
TEST(HostDiagnosis, NamesOfTheFilesThatStay) {
  struct Case {
    std::vector<std::string> names;
    std::string list;
  };
  // Three names whose numbers follow on become first..last, and the numbers count as numbers: 009,
  // 010, 011 is a run although the digits carry over. A pair is written out, and so are lists with
  // a gap (001, 003, 004), with a changed prefix (_T, then _X) or with no number at all.
  const Case cases[] = {
      {{"_T001.TMP"}, "_T001.TMP"},
      {{"_T001.TMP", "_T002.TMP"}, "_T001.TMP, _T002.TMP"},
      {{"_T001.TMP", "_T002.TMP", "_T003.TMP"}, "_T001.TMP.._T003.TMP"},
      {{"_T009.TMP", "_T010.TMP", "_T011.TMP"}, "_T009.TMP.._T011.TMP"},
      {{"_T001.TMP", "_T003.TMP", "_T004.TMP"}, "_T001.TMP, _T003.TMP, _T004.TMP"},
      {{"_T001.TMP", "_T002.TMP", "_X003.TMP"}, "_T001.TMP, _T002.TMP, _X003.TMP"},
      {{"A.TMP", "B.TMP", "C.TMP"}, "A.TMP, B.TMP, C.TMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameList(c.names), c.list) << c.list;
}

// A case sets just the facts it needs and leaves the others at their defaults. Where a host call
// failed, the expected line names that call and leaves out the error code; without one, the line
// has to be drawn from the code or from the ended input. The errno words are those of glibc's
// strerror.
TEST(HostDiagnosis, LineForEachSetOfFacts) {
  struct Case {
    std::string name;
    DiagnosisFacts facts;
    std::string line;
  };
  // EMFILE is the limit of this process, so the line gives the number, 20, and because traceOpen
  // is set it also says that the trace file uses up one of them.
  DiagnosisFacts noHandle;
  noHandle.errorCode = 75;
  noHandle.failedCall = FailedHostCall{"open", "/t/_T018.TMP", EMFILE, {}};
  noHandle.openFileLimit = 20;
  noHandle.traceOpen = true;
  // ENFILE concerns the whole host, not this process: the limit of 1024 is known here but must
  // stay out of the line, since raising it would not help.
  DiagnosisFacts systemFull;
  systemFull.errorCode = 75;
  systemFull.failedCall = FailedHostCall{"open", "/t/_T001.TMP", ENFILE, {}};
  systemFull.openFileLimit = 1024;
  // An empty path drops out, leaving "write:" before the errno text. Each directory gets a clause
  // of its own, and the verb follows its number of files: one "stays", two "stay".
  DiagnosisFacts kept;
  kept.errorCode = 61;
  kept.failedCall = FailedHostCall{"write", "", ENOSPC, {}};
  kept.kept = {KeptFiles{"/a", {"_T001.TMP"}}, KeptFiles{"/b", {"_T002.TMP", "_T003.TMP"}}};
  // With an errno of 0 there is no host error text to print; the fourth field says what was found
  // at the path, and the line words it as a refusal. The descriptor limit of 20 is not mentioned,
  // as it has no part in this.
  DiagnosisFacts link;
  link.errorCode = 75;
  link.failedCall = FailedHostCall{"open", "/t/_T001.TMP", 0, "a symbolic link"};
  link.openFileLimit = 20;
  DiagnosisFacts badNumber;
  badNumber.errorCode = 52;
  // A fatal code is written in hexadecimal with a trailing h, 9802h, while run-time errors such as
  // 52 are written in decimal.
  DiagnosisFacts fatal;
  fatal.errorCode = 0x9802;
  // The ended input explains the failure by itself, so code 62 does not appear in the line.
  DiagnosisFacts emptyInput;
  emptyInput.errorCode = 62;
  emptyInput.inputEnded = true;
  const Case cases[] = {
      {"TheTraceTakesADescriptor", noHandle,
       "morvalen: open /t/_T018.TMP: Too many open files; ulimit -n is 20, one of them taken by "
       "the trace file"},
      {"TheHostsTableIsFull", systemFull,
       "morvalen: open /t/_T001.TMP: Too many open files in system; the host's table of open "
       "files is full"},
      {"ACallOnADescriptorAndFilesInTwoDirectories", kept,
       "morvalen: write: No space left on device; _T001.TMP stays in /a; _T002.TMP, _T003.TMP "
       "stay in /b"},
      {"AnEntryRefused", link,
       "morvalen: open /t/_T001.TMP: refused, a symbolic link stands there"},
      {"NoHostCallFailed", badNumber,
       "morvalen: run-time error 52: the run-time has file numbers 1 to 255"},
      {"AFatalCondition", fatal, "morvalen: fatal error 9802h, no host call failed"},
      {"InputEmpty", emptyInput, "morvalen: standard input ended before a CR ended the line"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosisLine(c.facts), c.line) << c.name;
}

// Makes the facts for a TEMP that DOS cannot read: the whole value, the component at fault and the
// kind of fault. The character counts for kRefusedCharacter, where '+' is quoted in the line but a
// tab is just called a control character; the other faults leave it 0.
DiagnosisFacts Refused(std::uint16_t code, std::string temp, DosNameFault fault,
                       std::string component, char character = 0) {
  DiagnosisFacts facts;
  facts.errorCode = code;
  DosPathReading reading;
  reading.fault = fault;
  reading.component = std::move(component);
  reading.character = character;
  // No host path and an errno of 0 mean there is no stat result to report. A case that wants the
  // stat clause sets both afterwards, as missingHost does.
  facts.refusedName = RefusedName{std::move(temp), reading, std::nullopt, 0};
  return facts;
}

// Each report that ends a run says why in the host's words; none is left
// with "no host call failed" alone.
TEST(HostDiagnosis, AReasonForEveryReport) {
  struct Case {
    std::string name;
    DiagnosisFacts facts;
    std::string line;
  };
  DiagnosisFacts divide;
  divide.errorCode = 11;
  DiagnosisFacts lastNumber;
  // The files that stay are listed after a reason drawn from the code too, not only after a failed
  // host call, and three in a row shorten to first..last.
  lastNumber.errorCode = 52;
  lastNumber.kept = {KeptFiles{"/t", {"_T001.TMP", "_T002.TMP", "_T003.TMP"}}};
  // The host's answer is added after the DOS reason and does not replace it: the line first
  // explains the "+", then says that stat found nothing at that path.
  DiagnosisFacts missingHost = Refused(64, "/t/a+b", DosNameFault::kRefusedCharacter, "a+b", '+');
  missingHost.refusedName->hostPath = "/t/a+b";
  missingHost.refusedName->hostErrno = ENOENT;
  DiagnosisFacts unmounted;
  // Without a host directory the drive counts as not mounted, and the line names the variable that
  // would mount it, built from the drive letter.
  unmounted.errorCode = 76;
  unmounted.drive = DriveProblem{'D', std::nullopt, 0};
  DiagnosisFacts loopMount;
  loopMount.errorCode = 76;
  loopMount.drive = DriveProblem{'D', "/t/loop", ELOOP};
  DiagnosisFacts fileMount;
  // For ENOTDIR the line shows the path of the stat with a slash at its end, /t/file/, while the
  // variable is quoted as it was set, /t/file.
  fileMount.errorCode = 76;
  fileMount.drive = DriveProblem{'E', "/t/file", ENOTDIR};
  // The directory that fails, /t/loop, is only the front part of TEMP, /t/loop/x. The line names
  // both, so that the user sees which piece to mend.
  DiagnosisFacts loopDirectory;
  loopDirectory.errorCode = 76;
  loopDirectory.missingDirectory = "/t/loop";
  loopDirectory.missingErrno = ELOOP;
  loopDirectory.temp = "/t/loop/x";
  loopDirectory.dosDirectory = "C:\\T\\LOOP\\X";
  // missingErrno keeps its default, and the line still has to say "No such file or directory". The
  // host spelling is shown beside the DOS form, in which this-is-a-long-name is cut to eight
  // characters and three: THIS-IS-.A-L.
  DiagnosisFacts spelled;
  spelled.errorCode = 76;
  spelled.missingDirectory = "/t/this-is-a-long-name";
  spelled.temp = "/t/this-is-a-long-name";
  spelled.dosDirectory = "C:\\T\\THIS-IS-.A-L";
  // The setting is quoted as typed, 2.0, but the version DOS reports has two digits after the
  // point, 2.00.
  DiagnosisFacts oldDos;
  oldDos.errorCode = 0x9800;
  oldDos.versionAsked = VersionAsked{"2.0", {2, 0}};
  // The limit is held in bytes and printed in the units of ulimit -v, 1024 bytes each, so 2000 *
  // 1024 shows as 2000.
  DiagnosisFacts memory;
  memory.errorCode = 7;
  memory.failedCall = FailedHostCall{"opendir", "/t", ENOMEM, {}};
  memory.addressSpaceLimit = 2000 * 1024;
  // The DOS path goes in parentheses after the host path, because Z:\_T003.TMP alone would not
  // tell where on the host the file lies.
  DiagnosisFacts besideDrive;
  besideDrive.errorCode = 75;
  besideDrive.failedCall = FailedHostCall{"open", "/t/a+b/_T003.TMP", 0, "a read-only file"};
  besideDrive.dosPath = "Z:\\_T003.TMP";
  besideDrive.kept = {KeptFiles{"/t/a+b", {"_T001.TMP", "_T002.TMP"}}};
  // The ownership clause explains the EPERM: the file in the way is another user's, so it is not
  // listed among the files of this run that stay.
  DiagnosisFacts foreign;
  foreign.errorCode = 75;
  foreign.failedCall = FailedHostCall{"unlink", "/tmp/_T001.TMP", EPERM, {}};
  foreign.foreign = {ForeignEntry{"/tmp", "_T001.TMP", "bob"}};
  const Case cases[] = {
      {"SignalFpe", divide, "morvalen: run-time error 11: the process was sent SIGFPE"},
      {"FileNumber256", lastNumber,
       "morvalen: run-time error 52: the run-time has file numbers 1 to 255; "
       "_T001.TMP.._T003.TMP stay in /t"},
      {"RefusedCharacter", Refused(64, "C:\\A+B", DosNameFault::kRefusedCharacter, "A+B", '+'),
       "morvalen: run-time error 64: TEMP is C:\\A+B, and DOS cannot read it: \"A+B\" holds "
       "\"+\", which a DOS name cannot hold"},
      {"ControlCharacter", Refused(64, "C:\\A\tB", DosNameFault::kRefusedCharacter, "A\tB", '\t'),
       "morvalen: run-time error 64: TEMP is 'C:\\A'$'\\t''B', and DOS cannot read it: "
       "\"'A'$'\\t''B'\" holds a control character, which a DOS name cannot hold"},
      {"LeadingDot", Refused(64, "C:\\.CACHE", DosNameFault::kLeadingDot, ".CACHE"),
       "morvalen: run-time error 64: TEMP is C:\\.CACHE, and DOS cannot read it: \".CACHE\" "
       "starts with a dot, which only . and .. may"},
      {"SecondDot", Refused(64, "C:\\A.B.C", DosNameFault::kSecondDot, "A.B.C"),
       "morvalen: run-time error 64: TEMP is C:\\A.B.C, and DOS cannot read it: \"A.B.C\" has "
       "a second dot, and a DOS name has one"},
      {"DotAfterALongName",
       Refused(64, "C:\\DOCUMENTS.OLD", DosNameFault::kDotAfterLongName, "DOCUMENTS.OLD"),
       "morvalen: run-time error 64: TEMP is C:\\DOCUMENTS.OLD, and DOS cannot read it: "
       "\"DOCUMENTS.OLD\" has a dot after 8 characters: DOS puts one there itself, so it is a "
       "second dot"},
      {"AboveTheRoot", Refused(64, "C:\\..", DosNameFault::kAboveRoot, ".."),
       "morvalen: run-time error 64: TEMP is C:\\.., and DOS cannot read it: its .. climbs "
       "above the root"},
      {"TooLong", Refused(64, "C:\\X", DosNameFault::kTooLong, "X"),
       "morvalen: run-time error 64: TEMP is C:\\X, and DOS cannot read it: its DOS path is "
       "longer than the 128 characters a path may have"},
      {"NoCurrentDirectory", Refused(68, "sub", DosNameFault::kNoCurrentDirectory, ""),
       "morvalen: run-time error 68: TEMP is sub, and DOS cannot read it: it is relative, and "
       "DOS cannot tell the current directory of the drive (longer than 63 characters in DOS "
       "form)"},
      {"AHostPathThatIsNotThere", missingHost,
       "morvalen: run-time error 64: TEMP is /t/a+b, and DOS cannot read it: \"a+b\" holds "
       "\"+\", which a DOS name cannot hold; stat /t/a+b: No such file or directory"},
      {"UnmountedDrive", unmounted,
       "morvalen: run-time error 76: drive D: is not mounted; MORVALEN_DRIVE_D=<host directory> "
       "mounts it"},
      {"DriveMountedThroughALinkLoop", loopMount,
       "morvalen: run-time error 76: stat /t/loop: Too many levels of symbolic links; "
       "MORVALEN_DRIVE_D is /t/loop"},
      {"DriveMountedOnAFile", fileMount,
       "morvalen: run-time error 76: stat /t/file/: Not a directory; MORVALEN_DRIVE_E is "
       "/t/file"},
      {"DirectoryThroughALinkLoop", loopDirectory,
       "morvalen: stat /t/loop: Too many levels of symbolic links; TEMP is /t/loop/x, which DOS "
       "reads as C:\\T\\LOOP\\X"},
      {"MissingAsTheUserSpelledIt", spelled,
       "morvalen: stat /t/this-is-a-long-name: No such file or directory; TEMP is "
       "/t/this-is-a-long-name, which DOS reads as C:\\T\\THIS-IS-.A-L"},
      {"DosVersion", oldDos,
       "morvalen: fatal error 9800h: MORVALEN_DOS_VERSION is 2.0, so DOS reports version 2.00, "
       "and the program needs 2.10 or later"},
      {"Memory", memory, "morvalen: opendir /t: Cannot allocate memory; ulimit -v is 2000"},
      {"TheDosFormBeside", besideDrive,
       "morvalen: open /t/a+b/_T003.TMP (Z:\\_T003.TMP): refused, a read-only file stands "
       "there; _T001.TMP, _T002.TMP stay in /t/a+b"},
      {"AnotherUsersFile", foreign,
       "morvalen: unlink /tmp/_T001.TMP: Operation not permitted; _T001.TMP in /tmp belongs to "
       "bob, not to this run"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosisLine(c.facts), c.line) << c.name;
  // Called directly, the line has no "fatal error 9800h" in front. The minor number counts
  // hundredths: 1.9 is {1, 90} and prints as 1.90, which is below 2.10.
  EXPECT_EQ(OldDosLine(VersionAsked{"1.9", {1, 90}}),
            "morvalen: MORVALEN_DOS_VERSION is 1.9, so DOS reports version 1.90, and the program "
            "needs 2.10 or later");
  EXPECT_EQ(OutputLostLine(ENOSPC), "morvalen: write error: No space left on device");
  // An errno of 0 means no cause is known, so the line ends after "write error", without a colon.
  EXPECT_EQ(OutputLostLine(0), "morvalen: write error");
}

}  // namespace
}  // namespace morvalen::machine
