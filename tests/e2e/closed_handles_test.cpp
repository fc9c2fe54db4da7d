// Runs that start with a standard handle closed, at the handle limit: the
// closed handle stays closed, so no test file and no descriptor of the
// machine's own ever becomes handle 0, 1 or 2. Each run is held against
// the same run with all three handles open: the same number of test files,
// each holding its records and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "support/host_files.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;

constexpr unsigned kHandleLimit = 8;
const std::string kInput = "50\r";

struct LimitRun {
  BinaryResult result;
  std::map<std::string, std::string> files;
  std::string trace;
};

LimitRun RunAtTheLimit(std::optional<int> closed, bool traced) {
  TemporaryDirectory temp;
  TemporaryDirectory notes;
  const fs::path trace = notes.path() / "trace";
  BinaryRun run = BinaryRun{}.Temp(temp.path()).Input(kInput).HandleLimit(kHandleLimit);
  if (traced) run.Set("MORVALEN_TRACE", trace.string());
  if (closed) run.Closing(*closed);
  LimitRun done{RunBinary(run), FilesIn(temp.path()), ReadHostFile(trace)};
  // The host's line names the run's own directory; the runs compared here
  // differ in it only.
  const std::string directory = temp.path().string();
  std::string& line = done.result.errorOutput;
  for (std::size_t at = line.find(directory); at != std::string::npos; at = line.find(directory)) {
    line.replace(at, directory.size(), "TEMP");
  }
  return done;
}

// Every line of a trace is a service call with its result (the exit's line
// has none): nothing else wrote into the trace file.
void ExpectOnlyTraceLines(const std::string& trace, const std::string& name) {
  ASSERT_FALSE(trace.empty()) << name;
  std::size_t start = 0;
  while (start < trace.size()) {
    const std::size_t end = trace.find('\n', start);
    const std::string line = trace.substr(start, end - start);
    EXPECT_TRUE(line.find(" -> ") != std::string::npos || line.starts_with("4Ch exit code="))
        << name << ": " << line;
    start = end == std::string::npos ? trace.size() : end + 1;
  }
}

TEST(ClosedStandardHandle, AtTheHandleLimitNoTestFileBecomesIt) {
  for (const bool traced : {false, true}) {
    const LimitRun open = RunAtTheLimit(std::nullopt, traced);
    ASSERT_EQ(open.result.exitCode, 75) << open.result.output;
    const std::size_t count = open.files.size();
    ASSERT_GE(count, 2u);
    for (const auto& [file, content] : open.files) {
      ASSERT_EQ(content, std::string(108, '\0')) << file;
    }
    for (const int closed : {0, 1, 2}) {
      const std::string name =
          "handle " + std::to_string(closed) + " closed" + (traced ? ", traced" : "");
      const LimitRun run = RunAtTheLimit(closed, traced);
      if (traced) ExpectOnlyTraceLines(run.trace, name);
      switch (closed) {
        case 0:
          // No count to read: the prompt meets the end of the input.
          EXPECT_EQ(run.result.exitCode, 62) << name;
          EXPECT_EQ(run.result.output, "? " + Report("Input past end of file", kInputItemsAddress))
              << name;
          EXPECT_TRUE(run.files.empty()) << name;
          break;
        case 1:
          // The progress lines are lost; the run stops where it stops with
          // the handle open, and the report's code is its exit code. The
          // lost output is said after the host's line.
          EXPECT_EQ(run.result.exitCode, 75) << name;
          EXPECT_EQ(run.result.output, "") << name;
          EXPECT_EQ(run.files, open.files) << name;
          EXPECT_EQ(run.result.errorOutput,
                    open.result.errorOutput + "morvalen: write error: Bad file descriptor\n")
              << name;
          break;
        default:
          // The host's line is lost, and lands in no test file.
          EXPECT_EQ(run.result.exitCode, 75) << name;
          EXPECT_EQ(run.result.output, open.result.output) << name;
          EXPECT_EQ(run.files, open.files) << name;
          break;
      }
    }
  }
}

// Under a limit of fewer descriptors than the three standard ones (the host
// then refuses to be asked of all three at once), a closed standard output
// is found closed all the same: no test file becomes handle 1, none holds a
// progress line.
TEST(ClosedStandardHandle, BelowThreeDescriptorsNoTestFileBecomesIt) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks take two descriptors at a time (a pipe).
  GTEST_SKIP() << "a sanitized program needs descriptors of its own";
#endif
  TemporaryDirectory temp;
  const BinaryResult result =
      RunBinary(BinaryRun{}.Temp(temp.path()).Input("3\r").HandleLimit(2).Closing(1));
  EXPECT_EQ(result.output, "");
  for (const auto& [file, content] : FilesIn(temp.path())) {
    EXPECT_EQ(content, std::string(108, '\0')) << file;
  }
  EXPECT_EQ(result.exitCode, 75) << result.errorOutput;
}

}  // namespace
}  // namespace morvalen::e2e
