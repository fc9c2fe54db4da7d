// The question the program answers: how many files can one program hold
// open? Under `ulimit -n N` the three standard handles take three
// descriptors and the test files take the rest; the machine's own
// descriptors (the directory watch, the held directories) never cost the
// user a file. A trace the user asked for takes one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "e2e/test_files.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kAccessError = Report("Path/File access error", kOpenFileAddress);

// Enough other entries that the directory is never listed whole, and the
// machine holds a descriptor of it to probe names from.
void FillLargeDirectory(const fs::path& directory) {
  for (int i = 0; i < 8300; ++i) {
    const std::string name = (directory / ("entry-" + std::to_string(i))).string();
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
}

// The handles the trace shows the creates of the test files getting, in
// order.
std::vector<int> CreatedHandles(const std::string& trace) {
  std::vector<int> handles;
  std::istringstream lines(trace);
  const std::string given = "-> handle ";
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(given);
    if (line.starts_with("3Ch create") && at != std::string::npos) {
      handles.push_back(std::stoi(line.substr(at + given.size())));
    }
  }
  return handles;
}

struct LimitCase {
  const char* name;
  unsigned limit;
  bool trace = false;
  bool largeTemp = false;
  // With a trace: the handles of the creates, when the case says them.
  std::vector<int> createdHandles{};
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class HandleLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(HandleLimit, HoldsAllButTheStandardHandles) {
  const LimitCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks take two descriptors at a time (a pipe).
  if (c.limit < 8) GTEST_SKIP() << "a sanitized program needs descriptors of its own";
#endif
  TemporaryDirectory temp;
  TemporaryDirectory notes;
  if (c.largeTemp) FillLargeDirectory(temp.path());
  BinaryRun run = BinaryRun{}.Temp(temp.path()).Input("300\r").HandleLimit(c.limit);
  if (c.trace) run.Set("MORVALEN_TRACE", (notes.path() / "trace").string());
  const BinaryResult result = RunBinary(run);

  const int held = static_cast<int>(c.limit) - 3 - (c.trace ? 1 : 0);
  EXPECT_EQ(result.exitCode, 75);
  EXPECT_EQ(result.output, "? 300\r\n" + ProgressLines(1, held + 1) + kAccessError);
  // The files held open stay as they were when the run stopped: each with
  // its three records.
  std::map<std::string, std::string> files;
  for (auto& [name, content] : FilesIn(temp.path())) {
    if (name.starts_with("_T")) files[name] = content;
  }
  EXPECT_EQ(files, FirstPassFiles(held));
  if (!c.createdHandles.empty()) {
    EXPECT_EQ(CreatedHandles(testing::ReadHostFile(notes.path() / "trace")), c.createdHandles);
  }
}

INSTANTIATE_TEST_SUITE_P(UlimitN, HandleLimit,
                         ::testing::Values(LimitCase{"Four", 4}, LimitCase{"Five", 5},
                                           // The watch (3) comes before the trace
                                           // file (4), the held directory (5)
                                           // after it: giving those two up when
                                           // the host refuses the third file
                                           // frees 3 and 5.
                                           LimitCase{"EightTraced", 8, true, false, {6, 7, 3, 5}},
                                           LimitCase{"Twenty", 20},
                                           LimitCase{"SixtyFourLargeTemp", 64, false, true},
                                           LimitCase{"TwoHundredFiftySix", 256}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvalen::e2e
