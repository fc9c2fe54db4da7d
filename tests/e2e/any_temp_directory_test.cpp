// Whole runs where TEMP names a host directory that DOS cannot name as it
// stands: hidden, with characters a DOS name refuses, with several dots,
// a dot after a long name, a path longer than a DOS path may be, named from
// the working directory or from the root. Each run makes and deletes its
// files in exactly that directory, and the trace shows the drive the
// program was given for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "e2e/test_files.h"
#include "machine/trace/trace_log.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

struct TempCase {
  std::string name;
  std::string directory;         // made below the test directory
  std::string workingDirectory;  // below the test directory
  std::string temp;              // "<root>/" stands for the test directory
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AnyTempDirectory : public ::testing::TestWithParam<TempCase> {
 protected:
  AnyTempDirectory() {
    fs::create_directories(root_.path() / GetParam().directory);
    fs::create_directories(root_.path() / GetParam().workingDirectory);
  }

  // TEMP as the run is given it.
  std::string Temp() const {
    std::string temp = GetParam().temp;
    if (temp.starts_with("<root>/")) temp.replace(0, 6, root_.path().string());
    return temp;
  }

  BinaryRun Run(const std::string& input) const {
    return BinaryRun{}
        .Set("TEMP", Temp())
        .Set("MORVALEN_TRACE", trace_.path() / "trace")
        .Input(input)
        .In(root_.path() / GetParam().workingDirectory);
  }

  // Every regular file below the test directory, by its path there.
  std::map<std::string, std::string> Left() const {
    std::map<std::string, std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      if (entry.is_regular_file()) {
        left[fs::relative(entry.path(), root_.path()).string()] = ReadAll(entry.path());
      }
    }
    return left;
  }

  std::string Trace() const { return ReadAll(trace_.path() / "trace"); }

  TemporaryDirectory root_;
  TemporaryDirectory trace_;
};

TEST_P(AnyTempDirectory, NormalRunLeavesNothing) {
  const BinaryResult result = RunBinary(Run("3\r"));
  EXPECT_EQ(result.output, "? 3\r\n" + ProgressLines(1, 3));
  EXPECT_EQ(result.errorOutput, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Left().empty());
  // The program saw TEMP as a drive of the machine's own, and named its
  // files on it.
  const std::string trace = Trace();
  EXPECT_TRUE(trace.starts_with("TEMP " + machine::TraceQuote(Temp()) +
                                " is drive Z:, the program sees TEMP=Z:\n"))
      << trace.substr(0, 200);
  EXPECT_NE(trace.find("3Ch create \"Z:\\_T001.TMP\" attribute=00h -> handle"), std::string::npos);
  EXPECT_NE(trace.find("41h delete \"Z:\\_T003.TMP\" -> ok"), std::string::npos);
}

// A read-only file 3 in the directory named stops the run there (the
// run-time opens it for reading, and its first write is refused): files 1
// and 2 are in that directory and nowhere else.
TEST_P(AnyTempDirectory, FilesGoToTheDirectoryNamed) {
  const fs::path named = root_.path() / GetParam().directory;
  MakeReadOnlyFile(named / TestFileName(3), "blocker");

  const BinaryResult result = RunBinary(Run("5\r"));
  EXPECT_EQ(result.output, "? 5\r\n" + ProgressLines(1, 3) +
                               Report("Path/File access error", kOpenWriteRecordAddress));
  EXPECT_EQ(result.exitCode, 75);
  const std::string records(108, '\0');
  const fs::path relative = fs::path(GetParam().directory);
  const std::map<std::string, std::string> expected{{(relative / "_T001.TMP").string(), records},
                                                    {(relative / "_T002.TMP").string(), records},
                                                    {(relative / "_T003.TMP").string(), "blocker"}};
  EXPECT_EQ(Left(), expected);
  const std::string temp = Temp();
  const std::string spelled =
      temp.starts_with('/') ? temp
                            : (root_.path() / GetParam().workingDirectory).string() + "/" + temp;
  EXPECT_EQ(result.errorOutput, "morvalen: open " + spelled +
                                    "/_T003.TMP (Z:\\_T003.TMP): refused, a read-only file "
                                    "stands there; _T001.TMP.._T003.TMP stay in " +
                                    spelled + "\n");
}

// 300 characters whose DOS form (ABCDEFGH.I for each) is longer still.
const std::string kLong = [] {
  std::string path = "abcdefghi";
  while (path.size() < 299) path += "/abcdefghi";
  return path;
}();

std::vector<TempCase> Cases() {
  std::vector<TempCase> cases = {
      {"Hidden", "p/.cache", "", "<root>/p/.cache"},
      {"SeveralDots", "p/a.b.c", "", "<root>/p/a.b.c"},
      {"DotAfterALongName", "p/Documents.old", "", "<root>/p/Documents.old"},
      {"LongerThanADosPath", "p/" + kLong, "", "<root>/p/" + kLong},
      {"HiddenFromTheWorkingDirectory", "p/.cache", "p", ".cache"},
      {"SeveralDotsFromTheWorkingDirectory", "p/a.b.c", "p", "a.b.c"},
      {"DotAfterALongNameFromTheWorkingDirectory", "p/Documents.old", "p", "Documents.old"},
      {"LongerThanADosPathFromTheWorkingDirectory", "p/" + kLong, "p", kLong},
      {"AllOfThemFromTheWorkingDirectory", "p/.x+y/a.b.c/long-name.d;e", "p",
       "./.x+y/a.b.c/long-name.d;e"},
      {"UpAndDown", "p/.cache", "p/q", "../.cache"},
  };
  const std::string refused = "+,;=[]\"<>|";
  const std::vector<std::string> names = {"Plus",    "Comma",        "Semicolon", "Equals",
                                          "Bracket", "BracketClose", "Quote",     "Less",
                                          "Greater", "Bar"};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    const std::string directory = std::string("p/a") + refused[i] + "b";
    cases.push_back({names[i], directory, "", "<root>/" + directory});
    cases.push_back({names[i] + "FromTheWorkingDirectory", directory, "p", directory.substr(2)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(HostDirectories, AnyTempDirectory, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

// A TEMP the program can use as it stands is handed over unchanged: no drive
// is given, and the program's files are named on the DOS path of TEMP.
TEST(AnyTempDirectory, TempThatDosCanReadStaysAsItIs) {
  struct Case {
    std::string directory;
    std::string dos;  // the directory in the trace, below the test directory's DOS form
  };
  const Case cases[] = {
      {"plain", "PLAIN"},
      {"my dir", "MY DIR"},
      {"\xC3\xBCn\xC3\xAF", "\\xC3\\xBCN\\xC3\\xAF"},
      {"this-is-a-long-directory-name", "THIS-IS-.A-L"},
      {"work.", "WORK."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    TemporaryDirectory root;
    TemporaryDirectory trace;
    fs::create_directory(root.path() / c.directory);
    const BinaryResult result = RunBinary(BinaryRun{}
                                              .Temp(root.path() / c.directory)
                                              .Set("MORVALEN_TRACE", trace.path() / "trace")
                                              .Input("1\r"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(FilesIn(root.path() / c.directory).empty());
    std::string rootDos;
    for (char ch : root.path().string())
      rootDos += ch == '/' ? '/' : static_cast<char>(std::toupper(ch));
    const std::string text = ReadAll(trace.path() / "trace");
    EXPECT_EQ(text.find("TEMP \""), std::string::npos);
    EXPECT_NE(text.find("3Ch create \"C:" + rootDos + "/" + c.dos + "\\_T001.TMP\""),
              std::string::npos)
        << text.substr(0, 600);
  }
}

}  // namespace
}  // namespace morvalen::e2e
