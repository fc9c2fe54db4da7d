// DOS paths reach host files: exact names first, then case variants, then
// (for directories only) the DOS form of a host name; drives are mounts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;
using testing::ScriptedMachineOptions;

TEST(PathResolution, OpenFindsFilesByTheirDosPath) {
  ScriptedMachine machine;
  machine.WriteFile("tmp/_t001.tmp", "lower");
  machine.WriteFile("TMP2/_T001.TMP", "upper");
  machine.WriteFile("my long directory/data.bin", "long");
  machine.WriteFile("Projects/Report.Txt", "mixed");
  const struct {
    const char* path;
    DosError error;
  } cases[] = {
      {"C:\\TMP2\\_T001.TMP", DosError::kNone},         // exact bytes
      {"C:\\TMP\\_T001.TMP", DosError::kNone},          // case variants of both
      {"c:/tmp/_t001.tmp", DosError::kNone},            // both separators, lower case drive
      {"C:\\\\TMP2\\\\_T001.TMP", DosError::kNone},     // doubled separators are skipped
      {"C:\\MY LONG .DIR\\DATA.BIN", DosError::kNone},  // the DOS form of a long name
      {"C:\\PROJECTS\\REPORT.TXT", DosError::kNone},
      {"C:\\PROJECTS\\NONE.TXT", DosError::kFileNotFound},
      {"C:\\NOWHERE\\_T001.TMP", DosError::kPathNotFound},
      {"C:\\TMP2\\_T001.TMP\\X", DosError::kPathNotFound},  // a file is not a directory
      {"Q:\\_T001.TMP", DosError::kPathNotFound},           // no such drive
  };
  for (const auto& c : cases) {
    const auto opened = machine.dos().Open(c.path, 0x00);
    EXPECT_EQ(opened.error, c.error) << c.path;
    if (opened) machine.dos().Close(opened.value);
  }
}

TEST(PathResolution, TheLastComponentOfAFileIsNeverMatchedByDosForm) {
  ScriptedMachine machine;
  machine.WriteFile("a_long_file_name.txt", "x");
  machine.MakeDirectory("a_long_directory");
  machine.WriteFile("a_long_directory/inner.txt", "y");
  EXPECT_EQ(machine.dos().Open("C:\\A_LONG_F.ILE", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(machine.dos().Delete("C:\\A_LONG_F.ILE").error, DosError::kFileNotFound);
  EXPECT_TRUE(machine.Exists("a_long_file_name.txt"));
  EXPECT_TRUE(machine.dos().Open("C:\\A_LONG_D.IRE\\INNER.TXT", 0));
}

TEST(PathResolution, TwoCandidatesAtOneStepMeanNotFound) {
  ScriptedMachine machine;
  machine.WriteFile("collide_a1/f.txt", "3");  // DOS form COLLIDE_.A1
  machine.WriteFile("collide_a2/f.txt", "4");  // DOS form COLLIDE_.A2
  machine.WriteFile("Twin/f.txt", "5");
  machine.WriteFile("TWIN2/f.txt", "6");
  machine.WriteFile("twin/f.txt", "7");
  machine.WriteFile("cases/Note.txt", "8");
  machine.WriteFile("cases/NOTE.txt", "9");
  // These two share the DOS form SAME_FOR.M_A:
  machine.WriteFile("same_form_ab/f.txt", "a");
  machine.WriteFile("same_form_ab_more/f.txt", "b");
  EXPECT_TRUE(machine.dos().Open("C:\\COLLIDE_.A1\\F.TXT", 0));
  EXPECT_EQ(machine.dos().Open("C:\\SAME_FOR.M_A\\F.TXT", 0).error, DosError::kPathNotFound);
  EXPECT_EQ(machine.dos().Open("C:\\TWIN\\F.TXT", 0).error, DosError::kPathNotFound);
  EXPECT_TRUE(machine.dos().Open("C:\\Twin\\F.TXT", 0));  // the exact name wins
  EXPECT_EQ(machine.dos().Open("C:\\CASES\\NOTE.TXT", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(machine.dos().Delete("C:\\CASES\\NOTE.TXT").error, DosError::kFileNotFound);
}

TEST(PathResolution, ANewFileIsCreatedUnderTheNameAsGiven) {
  ScriptedMachine machine;
  machine.MakeDirectory("tmp");
  const auto created = machine.dos().Create("C:\\TMP\\_T001.TMP", 0);
  ASSERT_TRUE(created);
  machine.dos().Close(created.value);
  EXPECT_TRUE(machine.Exists("tmp/_T001.TMP"));
  // Creating it again under another case reaches the same file.
  machine.WriteFile("tmp/_T001.TMP", "old");
  const auto again = machine.dos().Create("C:\\TMP\\_t001.tmp", 0);
  ASSERT_TRUE(again);
  machine.dos().Close(again.value);
  EXPECT_EQ(machine.ReadFile("tmp/_T001.TMP"), "");
  EXPECT_FALSE(machine.Exists("tmp/_t001.tmp"));
}

TEST(PathResolution, RelativePathsStartAtTheCurrentDirectory) {
  ScriptedMachine machine({.currentDirectory = "work/sub"});
  machine.WriteFile("work/sub/here.txt", "h");
  machine.WriteFile("work/up.txt", "u");
  machine.WriteFile("top.txt", "t");
  for (const char* path :
       {"HERE.TXT", "C:HERE.TXT", "..\\UP.TXT", "\\TOP.TXT", "C:\\..\\..\\TOP.TXT"}) {
    const auto opened = machine.dos().Open(path, 0);
    EXPECT_TRUE(opened) << path;
    if (opened) machine.dos().Close(opened.value);
  }
}

// The working directory and TEMP are the directories the user named: where
// a component of a DOS path could stand for several entries, or for an
// upper-case one beside the spelling named, the named one is meant.
TEST(PathResolution, NamedDirectoriesDecideBetweenSiblings) {
  const struct {
    std::string working;
    std::string temp;  // relative to the working directory; empty: none
    std::vector<std::string> directories;
    std::string dosPath;
    std::string created;  // below the root of C:
  } cases[] = {
      // A relative path starts from the working directory as the host spells it.
      {"x/Sub", "", {"x/Sub/w", "x/SUB/w"}, "W\\F.TXT", "x/Sub/w/F.TXT"},
      {"x/Sub", "", {"x/Sub/w", "x/SUB/w"}, "C:\\X\\SUB\\W\\F.TXT", "x/Sub/w/F.TXT"},
      {"x/SUB", "", {"x/Sub/w", "x/SUB/w"}, "C:\\X\\SUB\\W\\F.TXT", "x/SUB/w/F.TXT"},
      {"work",
       "p/lower",
       {"work/p/lower", "work/p/LOWER"},
       "C:\\WORK\\P\\LOWER\\F.TXT",
       "work/p/lower/F.TXT"},
      {"work",
       "p/experiment-2024-02",
       {"work/p/experiment-2024-01", "work/p/experiment-2024-02"},
       "C:\\WORK\\P\\EXPERIME.NT-\\F.TXT",
       "work/p/experiment-2024-02/F.TXT"},
      // Nothing named there: the exact upper-case entry.
      {"", "", {"p/lower", "p/LOWER"}, "C:\\P\\LOWER\\F.TXT", "p/LOWER/F.TXT"},
      // A component spelled otherwise than in upper case is taken as given.
      {"work",
       "p/lower",
       {"work/p/lower", "work/p/Lower"},
       "C:\\WORK\\P\\Lower\\F.TXT",
       "work/p/Lower/F.TXT"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> environment;
    if (!c.temp.empty()) environment.push_back("TEMP=" + c.temp);
    ScriptedMachine machine({.environment = environment, .currentDirectory = c.working});
    for (const std::string& directory : c.directories) machine.MakeDirectory(directory);
    const auto created = machine.dos().Create(c.dosPath, 0);
    ASSERT_TRUE(created) << c.dosPath;
    machine.dos().Close(created.value);
    EXPECT_TRUE(machine.Exists(c.created)) << c.dosPath;
  }
}

TEST(PathResolution, OtherDrivesAreTheirMounts) {
  ScriptedMachine machine({.extraDrives = {'D'}});
  machine.WriteFile("ONC.TXT", "c");
  const auto created = machine.dos().Create("D:\\ON_D.TXT", 0);
  ASSERT_TRUE(created);
  machine.dos().Close(created.value);
  EXPECT_TRUE(std::filesystem::exists(machine.DriveDirectory('D') / "ON_D.TXT"));
  EXPECT_EQ(machine.dos().Open("D:\\ONC.TXT", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(machine.dos().Open("E:\\ONC.TXT", 0).error, DosError::kPathNotFound);
}

TEST(CurrentDirectory, ReportsTheWorkingDirectoryBelowEachMount) {
  const std::string deep(70, 'd');
  const struct {
    std::string working;
    std::uint8_t drive;
    DosError error;
    std::string directory;
  } cases[] = {
      {"", 0, DosError::kNone, ""},
      {"work", 0, DosError::kNone, "WORK"},
      {"work/Nested.dir/x", 3, DosError::kNone, "WORK\\NESTED.DIR\\X"},  // drive 3 = C
      {"work", 4, DosError::kNone, ""},          // D: is mounted elsewhere: its root
      {"work", 5, DosError::kInvalidDrive, ""},  // E: is not mounted
      {"a/" + std::string(60, 'b'), 0, DosError::kNone, "A\\" + std::string(60, 'B')},    // 62
      {"ab/" + std::string(60, 'b'), 0, DosError::kNone, "AB\\" + std::string(60, 'B')},  // 63
      {"abc/" + std::string(60, 'b'), 0, DosError::kInvalidDrive, ""},                    // 64
      {deep, 0, DosError::kInvalidDrive, ""},
  };
  for (const auto& c : cases) {
    ScriptedMachine machine({.currentDirectory = c.working, .extraDrives = {'D'}});
    const auto result = machine.dos().CurrentDirectory(c.drive);
    EXPECT_EQ(result.error, c.error) << c.working;
    if (result) {
      EXPECT_EQ(result.value, c.directory) << c.working;
    }
  }
}

TEST(DriveMounts, AWorkingDirectoryOutsideTheMountIsItsRoot) {
  DriveMounts drives({std::nullopt, std::nullopt, std::string("/srv/disk/")}, "/home/user");
  EXPECT_EQ(drives.CurrentDirectory(2), "");
  DriveMounts inside({std::nullopt, std::nullopt, std::string("/srv/disk")}, "/srv/disk/a/b");
  EXPECT_EQ(inside.CurrentDirectory(2), "A\\B");
  DriveMounts prefix({std::nullopt, std::nullopt, std::string("/srv/disk")}, "/srv/disk2/a");
  EXPECT_EQ(prefix.CurrentDirectory(2), "");
  DriveMounts root({std::nullopt, std::nullopt, std::string("/")}, "/tmp/Work");
  EXPECT_EQ(root.CurrentDirectory(2), "TMP\\WORK");
}

TEST(DirectoryIndex, TheProgramsFileStepsDoNotRescanALargeDirectory) {
  ScriptedMachine machine;
  machine.MakeDirectory("big");
  for (int i = 0; i < 2000; ++i) machine.WriteFile("big/f" + std::to_string(i), "");
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  const std::uint8_t record[36] = {};
  const auto cycle = [&](int n) {
    const std::string name = "C:\\BIG\\_T" + std::to_string(n) + ".TMP";
    ASSERT_EQ(dos.Open(name, 0x02).error, DosError::kFileNotFound);
    const auto created = dos.Create(name, 0);
    ASSERT_TRUE(created);
    ASSERT_TRUE(dos.Close(created.value));
    const auto opened = dos.Open(name, 0x02);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(dos.Write(opened.value, record));
    ASSERT_TRUE(dos.Close(opened.value));
    ASSERT_TRUE(dos.FindFirst(name, 0));
    ASSERT_TRUE(dos.Delete(name));
    ASSERT_EQ(dos.FindNext().error, DosError::kNoMoreFiles);
  };
  cycle(0);
  const std::uint64_t scans = machine.host().directoryIndex().scans();
  for (int n = 1; n < 50; ++n) cycle(n);
  EXPECT_EQ(machine.host().directoryIndex().scans(), scans);
  // A change made behind the machine's back is seen.
  machine.WriteFile("big/Other.Txt", "o");
  EXPECT_TRUE(dos.Open("C:\\BIG\\OTHER.TXT", 0));
}

// A directory whose size tells of thousands of entries is known as large
// without reading them: a name is found by its case variants, and no listing
// is read.
TEST(DirectoryIndex, ADirectoryLargeByItsSizeIsNotRead) {
  ScriptedMachine machine;
  machine.MakeDirectory("HUGE");
  const std::filesystem::path huge = machine.HostPath("HUGE");
  const std::string filler(40, 'u');
  // As many entries as it takes, a few thousand on any file system whose
  // directory size grows with its entries.
  struct stat info {};
  for (int i = 0; i < 30000; ++i) {
    ASSERT_EQ(::stat(huge.c_str(), &info), 0);
    if (info.st_size >= kLargeDirectorySize) break;
    machine.WriteFile("HUGE/" + filler + std::to_string(i), "");
  }
  if (info.st_size < kLargeDirectorySize) GTEST_SKIP() << "the directory's size tells nothing";
  machine.WriteFile("HUGE/Mixed.Txt", "m");
  const std::uint64_t scans = machine.host().directoryIndex().scans();
  const auto opened = machine.dos().Open("C:\\HUGE\\MIXED.TXT", 0);
  ASSERT_TRUE(opened);
  machine.dos().Close(opened.value);
  EXPECT_EQ(machine.dos().Open("C:\\HUGE\\ABSENT.TXT", 0).error, DosError::kFileNotFound);
  EXPECT_EQ(machine.host().directoryIndex().scans(), scans);
}

}  // namespace
}  // namespace morvalen::machine
