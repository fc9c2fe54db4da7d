// A run under valgrind, which makes only children that copy the memory or
// threads and ends a program that asks for another kind: the exit
// hand-off's child is then made by fork, and the run ends as any other.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"

namespace morvalen::e2e {
namespace {

TEST(UnderValgrind, ARunEndsAsAnyOther) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program does not run under valgrind";
#endif
  const std::filesystem::path valgrind = "/usr/bin/valgrind";
  if (!std::filesystem::exists(valgrind)) GTEST_SKIP() << "valgrind is not installed";
  TemporaryDirectory temp;
  BinaryRun run = BinaryRun{}.Temp(temp.path()).Input("2\r");
  run.launcher = {valgrind.string(), "--tool=none", "--quiet"};
  const BinaryResult result = RunBinary(run);
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
  EXPECT_EQ(result.output, "? 2\r\n" + ProgressLines(1, 2));
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

}  // namespace
}  // namespace morvalen::e2e
