// Normalising names into PathBuffer, and the run-time device names.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_table.h"
#include "files/open_file.h"
#include "files/path_names.h"
#include "files_fixture.h"
#include "machine/paths/dos_path_rules.h"

namespace morvalen {
namespace {

using testing::FilesFixture;

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct PathCase {
  std::string name;
  std::string currentDirectory;     // of drive C, the current drive
  std::optional<std::string> path;  // none: error 64
  bool wildcard = false;
  std::size_t lastComponent = 0;  // where the last component begins
};

// Paths of 119 and 117 characters, to reach the limit from.
const std::string kDeep = "C:" + Repeat("\\ABCDEFGH", 13);
const std::string kDeepLess2 = "C:" + Repeat("\\ABCDEFGH", 12) + "\\ABCDEF";

const std::vector<PathCase> kPathCases = {
    {"c:\\temp\\_t001.tmp", "WORK", "C:\\TEMP\\_T001.TMP", false, 8},
    {"data/Long_File_Name", "WORK", "C:\\WORK\\DATA/LONG_FIL.E_N", false, 13},
    {"Long_File_Name.text", "WORK", std::nullopt},  // a dot after the inserted one
    {"abcdefghijkl", "", "C:\\ABCDEFGH.IJK", false, 3},
    {"abcdefghij", "", "C:\\ABCDEFGH.IJ", false, 3},
    {"abcdefgh.ijkl", "", "C:\\ABCDEFGH.IJK", false, 3},
    {"a.b.c", "", std::nullopt},
    {"..\\x", "", std::nullopt},  // above the root
    {"..\\x", "WORK", "C:\\X", false, 3},
    {"\\_T001.TMP", "WORK", "C:\\_T001.TMP", false, 3},
    {"C:\\TMP\\\\_T001.TMP", "WORK", "C:\\TMP\\\\_T001.TMP", false, 8},
    {"c:x", "WORK", "C:\\WORK\\X", false, 8},
    {"c:", "WORK", "C:\\WORK\\", false, 8},
    {"", "", "C:\\", false, 3},
    {".\\x", "WORK", "C:\\WORK\\X", false, 8},
    {"C:/a/./b", "", "C:/A/B", false, 5},
    {"x\\.", "WORK", "C:\\WORK\\X\\", false, 10},
    {"C:\\a\\b\\..\\c", "", "C:\\A\\C", false, 5},
    {"C:\\a\\\\..\\c", "", "C:\\A\\C", false, 5},  // ".." takes the empty component
    {"x\\..", "WORK", "C:\\WORK\\", false, 8},
    {"C:\\..", "", std::nullopt},
    {"C:\\a\\..\\..", "", std::nullopt},
    {".x", "", std::nullopt},
    {"...", "", std::nullopt},
    {"x\\..a", "", std::nullopt},
    {"C:\\TEMP\\*.TMP", "", "C:\\TEMP\\*.TMP", true, 8},
    {"C:\\T?MP\\X.TMP", "", "C:\\T?MP\\X.TMP", false, 8},  // only the last component counts
    {"C:\\*\\..", "", "C:\\", false, 3},
    {"a b", "", "C:\\A B", false, 3},
    {"COM1", "WORK", "C:\\WORK\\COM1", false, 8},
    {"CON", "WORK", "C:\\WORK\\CON", false, 8},
    // 128 characters are accepted, 129 are not; an inserted dot counts, a
    // dropped extension character does not.
    {"C:" + Repeat("\\ABCDEFGH", 14), "", "C:" + Repeat("\\ABCDEFGH", 14), false, 120},
    {"C:" + Repeat("\\ABCDEFGH", 14) + "\\", "", std::nullopt},
    {kDeepLess2 + "\\ABCDEFGHI", "", kDeepLess2 + "\\ABCDEFGH.I", false, 118},
    {kDeepLess2 + "\\ABCDEFGHIJ", "", std::nullopt},
    {kDeep + "\\ABCD.EFGHIJ", "", kDeep + "\\ABCD.EFG", false, 120},
    {kDeep + "\\ABCD.EFG", "", kDeep + "\\ABCD.EFG", false, 120},
    {kDeep + "\\ABCDE.EFG", "", std::nullopt},
};

TEST(NormalizePath, ExamplesAndEdgeCases) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE("name \"" + c.name + "\" in \"" + c.currentDirectory + "\"");
    FilesFixture f(c.currentDirectory);
    if (!c.path) {
      EXPECT_EQ(f.Raised([&] { NormalizePath(f.rt, c.name); }), 64);
      continue;
    }
    NormalizedPath result;
    EXPECT_EQ(f.Raised([&] { result = NormalizePath(f.rt, c.name); }), 0);
    EXPECT_EQ(result.path, *c.path);
    EXPECT_EQ(result.wildcard, c.wildcard);
    EXPECT_EQ(result.lastComponent, c.lastComponent);
    // The path ends in the buffer with its terminator.
    ASSERT_LT(c.path->size(), kPathBufferSize);
    EXPECT_EQ(f.rt.files.pathBuffer[c.path->size()], '\0');
  }
}

// The machine keeps the run-time's reading of a name (it decides with it
// whether a TEMP can be used as it stands): both read every name alike.
TEST(NormalizePath, TheMachineReadsNamesAlike) {
  std::vector<PathCase> cases = kPathCases;
  for (const std::string name :
       {"C:\\TMP\\.cache", "C:\\TMP\\a+b", "C:\\documents.old", "/tmp/a.b.c", "x\\...", "C:\\A:B",
        "C:\\a\x1B[2J", "q:x", "q:\\x", "1:x", "C:\\my dir\\\xC3\xBCn"}) {
    cases.push_back(PathCase{name, "WORK", std::nullopt});
  }
  for (const PathCase& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" in \"" + c.currentDirectory + "\"");
    FilesFixture f(c.currentDirectory);
    std::string expected;
    const ErrorCode raised =
        f.Raised([&] { expected = std::string(NormalizePath(f.rt, c.name).path); });
    std::array<std::optional<std::string>, machine::kDriveCount> mounts{};
    mounts[2] = "/";
    const machine::DriveMounts drives(mounts, "/" + c.currentDirectory);
    const machine::DosPathReading reading = machine::ReadDosPath(c.name, drives, 2);
    switch (raised) {
      case 0:
        EXPECT_EQ(reading.fault, machine::DosNameFault::kNone);
        EXPECT_EQ(reading.path, expected);
        break;
      case 64:
        EXPECT_NE(reading.fault, machine::DosNameFault::kNone);
        EXPECT_NE(reading.fault, machine::DosNameFault::kNoCurrentDirectory);
        break;
      default:
        EXPECT_EQ(raised, 68);
        EXPECT_EQ(reading.fault, machine::DosNameFault::kNoCurrentDirectory);
    }
  }
}

// NormalizePath keeps the directory part of a name from the root for the
// next name: every name, read after any other one and again, reads as it
// does alone.
TEST(NormalizePath, ReadsANameAlikeAfterAnyOther) {
  std::vector<std::string> names;
  for (const PathCase& c : kPathCases) names.push_back(c.name);
  for (const std::string name : {"\\A\\X", "C:\\A\\X", "D:\\A\\X", "\\A\\..\\X", "C:\\A\\B.C.D\\X",
                                 "C:\\*\\X", "C:\\A/X", "C:/A\\X"}) {
    names.push_back(name);
  }
  auto read = [](FilesFixture& f, const std::string& name) {
    NormalizedPath result;
    const ErrorCode raised = f.Raised([&] { result = NormalizePath(f.rt, name); });
    return raised != 0 ? "error " + std::to_string(raised)
                       : std::string(result.path) + " at " + std::to_string(result.lastComponent) +
                             (result.wildcard ? " wildcard" : "");
  };
  std::vector<std::string> alone;
  for (const std::string& name : names) {
    FilesFixture f("WORK");
    alone.push_back(read(f, name));
  }
  FilesFixture shared("WORK");
  for (const std::string& first : names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE("\"" + names[i] + "\" after \"" + first + "\"");
      read(shared, first);
      EXPECT_EQ(read(shared, names[i]), alone[i]);
      EXPECT_EQ(read(shared, names[i]), alone[i]);
    }
  }
}

// A name in the directory of the name before it writes only its last
// component into PathBuffer, while the directory is still there: whatever
// wrote over the beginning of PathBuffer in between makes it write the
// directory again.
TEST(NormalizePath, WritesTheDirectoryAgainAfterPathBufferWasWrittenOver) {
  struct Between {
    std::string what;
    std::function<void(FilesFixture&)> step;
  };
  const std::vector<Between> cases = {
      {"nothing", [](FilesFixture&) {}},
      {"a name in another directory", [](FilesFixture& f) { NormalizePath(f.rt, "C:\\X\\Y"); }},
      {"a relative name", [](FilesFixture& f) { NormalizePath(f.rt, "x"); }},
      {"a refused relative name",
       [](FilesFixture& f) { f.Raised([&] { NormalizePath(f.rt, "x+y"); }); }},
      {"a last \"..\" in the same directory",
       [](FilesFixture& f) { NormalizePath(f.rt, "C:\\TMP\\.."); }},
      {"a run-time device name",
       [](FilesFixture& f) {
         f.Raised([&] { OpenFile(f.rt, std::string_view("COM1:9600,N,8,1"), 1, 36, 4); });
       }},
  };
  for (const Between& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f("WORK");
    NormalizePath(f.rt, "C:\\TMP\\_T001.TMP");
    c.step(f);
    EXPECT_EQ(NormalizePath(f.rt, "C:\\TMP\\_t002.tmp").path, "C:\\TMP\\_T002.TMP");
    EXPECT_EQ(PathIn(f.rt.files.pathBuffer), "C:\\TMP\\_T002.TMP");
  }
}

TEST(NormalizePath, RefusesControlAndReservedCharacters) {
  const std::string refused = "\"+,:;<=>[]|\x01\x1F";
  for (char c : refused) {
    SCOPED_TRACE(static_cast<int>(c));
    FilesFixture f("");
    EXPECT_EQ(f.Raised([&] { NormalizePath(f.rt, std::string("AB") + c + "C"); }), 64);
  }
  // A colon is a drive mark only as the second character.
  FilesFixture f("");
  EXPECT_EQ(f.Raised([&] { NormalizePath(f.rt, "C:\\A:B"); }), 64);
}

TEST(NormalizePath, AsksDosOnlyForWhatTheNameLacks) {
  struct Case {
    std::string name;
    std::vector<std::string> functions;  // the DOS functions called, in order
  };
  const std::vector<Case> cases = {
      {"c:\\temp\\x", {}},
      {"c:x", {"47h"}},
      {"\\x", {"19h"}},
      {"x", {"19h", "47h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesFixture f("WORK");
    f.ClearTrace();
    NormalizePath(f.rt, c.name);
    EXPECT_EQ(f.TraceFunctions(), c.functions);
  }
}

TEST(NormalizePath, UnreadableCurrentDirectoryIsDeviceUnavailable) {
  FilesFixture f("");
  // Drive Q has no mount: its current directory cannot be read.
  EXPECT_EQ(f.Raised([&] { NormalizePath(f.rt, "q:x"); }), 68);
  // With a root separator DOS is not asked, and the path is made all the same.
  EXPECT_EQ(f.Raised([&] { NormalizePath(f.rt, "q:\\x"); }), 0);
  EXPECT_EQ(PathIn(f.rt.files.pathBuffer), "Q:\\X");
}

TEST(LookupDeviceName, TellsDeviceNamesFromFileNames) {
  const std::vector<std::pair<std::string, std::int8_t>> cases = {
      {"KYBD:", -1}, {"scrn:", -2},    {"Cons:", -3}, {"COM1:9600,N,8,1", -4},
      {"COM2:", -5}, {"LPT1:", -6},    {"lpt2:", -7}, {"LPT3:", -8},
      {"PIPE:", -9}, {"COM1", 0},      {"CON", 0},    {"CON:", 0},
      {"NUL", 0},    {"LPT4:", 0},     {"COM1x", 0},  {"", 0},
      {"PIPE\\", 0}, {"C:\\PIPE:", 0},
  };
  for (const auto& [name, code] : cases) {
    EXPECT_EQ(LookupDeviceName(name), code) << name;
  }
}

}  // namespace
}  // namespace morvalen
