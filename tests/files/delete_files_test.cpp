// Deleting files by name and by pattern, and the errors of a delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_space.h"
#include "files/close_files.h"
#include "files/delete_files.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files_fixture.h"

namespace morvalen {
namespace {

using machine::DosError;
using machine::DosFunction;
using testing::FilesFixture;

constexpr std::uint16_t kRandom = 4;

// The pattern is given in lower case, yet the paths that reach DOS are full and in upper case.
// KEEP.DAT shows that the extension limits the matches.
TEST(DeleteFiles, PatternDeletesEveryOrdinaryMatch) {
  FilesFixture f;
  for (const char* name : {"TEMP/A.TMP", "TEMP/B.TMP", "TEMP/C.TMP", "TEMP/KEEP.DAT"}) {
    f.machine.WriteFile(name, "x");
  }
  f.machine.MakeDirectory("TEMP/SUB.TMP");  // a directory never matches
  DeleteFiles(f.rt, "c:\\temp\\*.tmp");
  EXPECT_FALSE(f.machine.Exists("TEMP/A.TMP"));
  EXPECT_FALSE(f.machine.Exists("TEMP/B.TMP"));
  EXPECT_FALSE(f.machine.Exists("TEMP/C.TMP"));
  EXPECT_TRUE(f.machine.Exists("TEMP/KEEP.DAT"));
  EXPECT_TRUE(f.machine.Exists("TEMP/SUB.TMP"));
  // Each match's own path reached DOS.
  const std::vector<std::string> deletes = f.TraceOf("41h");
  // The count also shows that no delete was tried on the directory, which a check of what exists
  // afterwards could not tell.
  ASSERT_EQ(deletes.size(), 3u);
  for (const std::string& line : deletes)
    EXPECT_EQ(line.rfind("41h delete \"C:\\TEMP\\", 0), 0u) << line;
}

TEST(DeleteFiles, TemporaryPatternIsReleased) {
  FilesFixture f;
  f.machine.WriteFile("X.TMP", "x");
  // The pattern is a temporary text that takes near data, so a use of 0 afterwards means the
  // delete gave it back.
  DeleteFiles(f.rt, NewText(f.rt, "X.TMP"));
  EXPECT_EQ(f.rt.nearData.used(), 0u);
  EXPECT_FALSE(f.machine.Exists("X.TMP"));
}

TEST(DeleteFiles, OpenMatchStopsTheDeletingThere) {
  FilesFixture f;
  for (const char* name : {"A.TMP", "B.TMP", "C.TMP", "D.TMP"}) f.machine.WriteFile(name, "x");
  OpenFile(f.rt, "C.TMP", 1, 36, kRandom);
  // Opening C.TMP leaves its own calls in the trace; only those of the delete may be read below.
  f.ClearTrace();
  EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, "*.TMP"); }), 55);
  EXPECT_TRUE(f.machine.Exists("C.TMP"));

  // The matches DOS returned before the open one are gone, the rest stay.
  std::vector<std::string> found;
  // The order in which matches come back is not fixed, so the expectation is built from the trace.
  // A search line that found something ends in an arrow and the quoted name.
  for (const std::string& line : f.Trace()) {
    const auto quote = line.rfind("-> \"");
    if ((line.rfind("4Eh", 0) == 0 || line.rfind("4Fh", 0) == 0) && quote != std::string::npos) {
      // Skips the four characters up to the opening quote and drops the closing one: for A.TMP the
      // tail has 10 characters, and 10 - 5 leaves the 5 of the name.
      found.push_back(line.substr(quote + 4, line.size() - quote - 5));
    }
  }
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back(), "C.TMP");
  for (const char* name : {"A.TMP", "B.TMP", "D.TMP"}) {
    const bool before = std::find(found.begin(), found.end(), name) != found.end();
    EXPECT_EQ(f.machine.Exists(name), !before) << name;
  }
  // One delete for each name found except the last, which is the open file.
  EXPECT_EQ(f.TraceOf("41h").size(), found.size() - 1);
}

TEST(DeleteFiles, NothingToDeleteIsFileNotFound) {
  struct Case {
    const char* what;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {"no such file", "C:\\GONE.TMP"},
      {"no such directory", "C:\\NOWHERE\\X.TMP"},
      {"a wildcard in a directory", "C:\\T*\\X.TMP"},
      {"no match for the pattern", "C:\\*.XYZ"},
      {"a directory by its name", "C:\\TEMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilesFixture f;
    // This also creates the directory TEMP, which two rows rely on: one names it directly, and the
    // other would reach X.TMP if T* were expanded.
    f.machine.WriteFile("TEMP/X.TMP", "x");
    EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, std::string_view(c.pattern)); }), 53);
    EXPECT_TRUE(f.machine.Exists("TEMP/X.TMP"));
    EXPECT_TRUE(f.TraceOf("41h").empty());
  }
}

// These raise 64, not the 53 of a search without a match, and the absence of 4Eh shows that the
// name check comes first.
TEST(DeleteFiles, BadNamesAreRefusedBeforeTheSearch) {
  for (const char* pattern : {"COM1:", "A;B", "..\\X", "a.b.c"}) {
    SCOPED_TRACE(pattern);
    FilesFixture f;
    EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, pattern); }), 64);
    EXPECT_TRUE(f.TraceOf("4Eh").empty());
  }
}

TEST(DeleteFiles, ReadOnlyMatchIsAccessError) {
  FilesFixture f;
  f.machine.WriteFile("RO.TMP", "keep");
  std::filesystem::permissions(f.machine.HostPath("RO.TMP"), std::filesystem::perms(0444));
  // Access denied is told apart from the other delete failures, which become 53 as in the next
  // test.
  EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, "RO.TMP"); }), 75);
  EXPECT_EQ(f.machine.ReadFile("RO.TMP"), "keep");
}

TEST(DeleteFiles, OtherDeleteFailuresAreFileNotFound) {
  FilesFixture f;
  f.machine.WriteFile("A.TMP", "x");
  f.machine.WriteFile("B.TMP", "x");
  // Either file may be found first, so the check at the end adds the two results and expects one
  // survivor without naming it.
  f.machine.faults().FailNth(DosFunction::kDelete, 2, DosError::kPathNotFound);
  EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, "*.TMP"); }), 53);
  // The first match stays deleted.
  EXPECT_EQ(f.machine.Exists("A.TMP") + f.machine.Exists("B.TMP"), 1);
}

TEST(DeleteFiles, MatchPathLongerThanTheBufferIsRefused) {
  FilesFixture f;
  // Directories of 123 characters below C:, so that "C:\...\*" makes 128.
  std::string dir;
  // Fourteen names of 8 and 13 separators make 125 characters; dropping two gives 123. With "C:\"
  // in front and "\*" behind, that is 128.
  for (int i = 0; i < 14; ++i) dir += (i ? "/" : "") + std::string("ABCDEFGH");
  dir.resize(dir.size() - 2);
  f.machine.WriteFile(dir + "/LONGNAME", "x");
  std::string pattern = "C:\\" + dir + "\\*";
  std::replace(pattern.begin(), pattern.end(), '/', '\\');
  ASSERT_EQ(pattern.size(), 128u);
  // With LONGNAME in place of the asterisk the path would need 127 + 8 = 135 characters, so it is
  // refused before anything is deleted.
  EXPECT_EQ(f.Raised([&] { DeleteFiles(f.rt, std::string_view(pattern)); }), 64);
  EXPECT_TRUE(f.machine.Exists(dir + "/LONGNAME"));
  // The terminator in the last byte must survive the refused path.
  EXPECT_EQ(f.rt.files.pathBuffer.back(), '\0');
}

}  // namespace
}  // namespace morvalen
