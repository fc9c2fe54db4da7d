// Whole runs where the directory the user named has siblings that the DOS
// view of a path cannot tell from it: another case, the same 8.3 form, an
// upper-case spelling beside the one named. The files must go to the
// directory named, and a normal run must leave nothing in any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "e2e/test_files.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kOpenWriteRecordAddress = "0E6C:00A6";

struct NamedCase {
  std::string name;
  std::vector<std::string> directories;  // made below the test directory
  std::string workingDirectory;          // below the test directory
  std::string temp;                      // "<root>/" stands for the test directory
  std::string named;                     // the directory meant, one of `directories`
};

class NamedDirectory : public ::testing::TestWithParam<NamedCase> {
 protected:
  NamedDirectory() {
    for (const std::string& directory : GetParam().directories) {
      fs::create_directories(root_.path() / directory);
    }
  }

  BinaryRun Run(const std::string& input) const {
    std::string temp = GetParam().temp;
    if (temp.starts_with("<root>/")) temp.replace(0, 6, root_.path().string());
    return BinaryRun{}
        .Set("TEMP", temp)
        .Input(input)
        .In(root_.path() / GetParam().workingDirectory);
  }

  // Every regular file in each of the scene's directories.
  std::map<std::string, std::map<std::string, std::string>> Left() const {
    std::map<std::string, std::map<std::string, std::string>> left;
    for (const std::string& directory : GetParam().directories) {
      auto files = FilesIn(root_.path() / directory);
      if (!files.empty()) left[directory] = std::move(files);
    }
    return left;
  }

  TemporaryDirectory root_;
};

TEST_P(NamedDirectory, NormalRunLeavesNothing) {
  const BinaryResult result = RunBinary(Run("3\r\n"));
  EXPECT_EQ(result.output, "? 3\r\n" + ProgressLines(1, 3));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Left().empty());
}

// A read-only file 3 in the directory named stops the run there, so the
// files 1 and 2 stay where they were made; in any other directory it would
// not be met.
TEST_P(NamedDirectory, FilesGoToTheDirectoryNamed) {
  const fs::path named = root_.path() / GetParam().named;
  MakeReadOnlyFile(named / TestFileName(3), "blocker");

  const BinaryResult result = RunBinary(Run("5\r\n"));
  EXPECT_EQ(result.output, "? 5\r\n" + ProgressLines(1, 3) +
                               Report("Path/File access error", kOpenWriteRecordAddress));
  EXPECT_EQ(result.exitCode, 75);
  const std::string records(108, '\0');
  const std::map<std::string, std::map<std::string, std::string>> expected{
      {GetParam().named,
       {{"_T001.TMP", records}, {"_T002.TMP", records}, {"_T003.TMP", "blocker"}}}};
  EXPECT_EQ(Left(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Siblings, NamedDirectory,
    ::testing::Values(
        NamedCase{
            "CaseSiblingOfTheWorkingDirectory", {"x/Sub/w", "x/SUB/w"}, "x/Sub", "w", "x/Sub/w"},
        NamedCase{"UpperCaseWorkingDirectoryBesideItsSibling",
                  {"x/Sub/w", "x/SUB/w"},
                  "x/SUB",
                  "w",
                  "x/SUB/w"},
        NamedCase{"SameEightThreeFormFirst",
                  {"p/experiment-2024-01", "p/experiment-2024-02"},
                  "",
                  "<root>/p/experiment-2024-01",
                  "p/experiment-2024-01"},
        NamedCase{"SameEightThreeFormSecond",
                  {"p/experiment-2024-01", "p/experiment-2024-02"},
                  "",
                  "<root>/p/experiment-2024-02",
                  "p/experiment-2024-02"},
        NamedCase{"MktempNamesWithTheSameFirstLetters",
                  {"p/tmp.Ab3XyZ9qLm", "p/tmp.Ab3kQ2wE7r"},
                  "p",
                  "<root>/p/tmp.Ab3kQ2wE7r",
                  "p/tmp.Ab3kQ2wE7r"},
        NamedCase{"LowerBesideUpper", {"p/lower", "p/LOWER"}, "", "<root>/p/lower", "p/lower"},
        NamedCase{"UpperBesideLower", {"p/lower", "p/LOWER"}, "", "<root>/p/LOWER", "p/LOWER"},
        NamedCase{"MixedBesideUpperAndLower",
                  {"p/Mixed", "p/MIXED", "p/mixed"},
                  "",
                  "<root>/p/Mixed",
                  "p/Mixed"},
        NamedCase{"LowerBesideMixedAndUpper",
                  {"p/Mixed", "p/MIXED", "p/mixed"},
                  "",
                  "<root>/p/mixed",
                  "p/mixed"},
        NamedCase{"RelativeTempBelowACaseSibling",
                  {"x/Sub/deep/w", "x/SUB/deep/w", "x/Sub/DEEP/w"},
                  "x/Sub",
                  "deep/w",
                  "x/Sub/deep/w"}),
    [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace morvalen::e2e
