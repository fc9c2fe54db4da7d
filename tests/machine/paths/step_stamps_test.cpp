// A directory's stamp taken in an operation (a step) stands for the rest of
// it, whether it came from the watch or from a stat: a change another
// process makes meanwhile is seen by the next step, or once the step's
// stamps are dropped. A name found missing from a listing is looked for
// again once the listing may hold it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "machine/paths/change_notices.h"
#include "machine/paths/directory_index.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;

class StepStamps : public ::testing::TestWithParam<ChangeNotice> {
 protected:
  // Another process changes the directory: a new entry, and a modification
  // time a second later than before, so that a stat tells it too.
  void ChangeFromOutside(const char* name) {
    const fs::file_time_type before = fs::last_write_time(directory.path());
    std::ofstream(directory.path() / name) << "x";
    fs::last_write_time(directory.path(), before + std::chrono::seconds(1));
  }
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path().string();
};

TEST_P(StepStamps, StandForTheRestOfTheStep) {
  DirectoryIndex index(GetParam());
  index.BeginStep();
  const std::optional<DirectoryStamp> first = index.StepStamp(path);
  ASSERT_TRUE(first);
  EXPECT_TRUE(index.CaseVariants(path, "ONE.TXT", false).empty());  // the listing is read
  const std::uint64_t epoch = index.stepStampsEpoch();
  ChangeFromOutside("one.txt");
  // Every answer of the step, also through the listing, is as at its start.
  EXPECT_EQ(index.StepStamp(path), first);
  EXPECT_TRUE(index.CaseVariants(path, "ONE.TXT", false).empty());
  EXPECT_EQ(index.StepStamp(path), first);
  EXPECT_EQ(index.stepStampsEpoch(), epoch);

  // Dropping the step's stamps looks again.
  index.ForgetStepStamps();
  const std::optional<DirectoryStamp> again = index.StepStamp(path);
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(index.CaseVariants(path, "ONE.TXT", false).size(), 1U);
  index.EndStep();

  // So does the next step.
  index.BeginStep();
  EXPECT_EQ(index.StepStamp(path), again);
  ChangeFromOutside("two.txt");
  EXPECT_EQ(index.StepStamp(path), again);
  index.EndStep();
  index.BeginStep();
  const std::optional<DirectoryStamp> next = index.StepStamp(path);
  EXPECT_NE(next, again);
  EXPECT_EQ(index.CaseVariants(path, "TWO.TXT", false).size(), 1U);
  index.EndStep();
}

// A name looked for in vain is looked for again once the listing may hold
// it: here one entry is renamed to it, so that the directory keeps as many
// entries as before.
TEST_P(StepStamps, ANameMissingIsLookedForAgainInTheNextStep) {
  std::ofstream(directory.path() / "a.txt") << "x";
  DirectoryIndex index(GetParam());
  index.BeginStep();
  EXPECT_TRUE(index.CaseVariants(path, "X.TXT", false).empty());
  EXPECT_TRUE(index.CaseVariants(path, "X.TXT", false).empty());
  index.EndStep();
  const fs::file_time_type before = fs::last_write_time(directory.path());
  fs::rename(directory.path() / "a.txt", directory.path() / "x.txt");
  fs::last_write_time(directory.path(), before + std::chrono::seconds(1));
  index.BeginStep();
  EXPECT_EQ(index.CaseVariants(path, "X.TXT", false), std::vector<std::string>{"x.txt"});
  EXPECT_TRUE(index.CaseVariants(path, "A.TXT", false).empty());
  index.EndStep();
}

// What one directory lacks tells nothing of another, though both hold as
// many entries.
TEST_P(StepStamps, ANameMissingInOneDirectoryIsLookedForInAnother) {
  const testing::TemporaryDirectory other;
  std::ofstream(directory.path() / "a.txt") << "x";
  std::ofstream(other.path() / "x.txt") << "x";
  DirectoryIndex index(GetParam());
  const std::vector<std::string> found{"x.txt"};
  EXPECT_TRUE(index.CaseVariants(path, "X.TXT", false).empty());
  EXPECT_EQ(index.CaseVariants(other.path().string(), "X.TXT", false), found);
  EXPECT_TRUE(index.CaseVariants(path, "X.TXT", false).empty());
  EXPECT_EQ(index.CaseVariants(other.path().string(), "X.TXT", false), found);
}

// An operation that has gone by exact names alone has taken in no report of
// the watch yet. The reports it takes in later about a directory end what it
// kept there before: the lstat of an entry (which the report may say is
// gone) and the epoch under which a path resolved before is given again.
TEST(StepStampsWatched, AReportTakenInLateInAStepEndsWhatTheStepKeptThere) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path().string();
  const fs::path file = directory.path() / "a.txt";
  std::ofstream(file) << "x";
  DirectoryIndex index(ChangeNotice::kWatch);
  const std::optional<DirectoryStamp> before = index.StampOf(path);
  ASSERT_TRUE(before);
  if (!before->FromWatch()) GTEST_SKIP() << "no watch on this host";

  index.BeginStep();
  const std::uint64_t epoch = index.stepStampsEpoch();
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  std::string kept = file.string();
  index.KeepStepEntry(kept, info);
  fs::remove(file);
  // The step's first answer that needs the watch takes the removal in.
  const std::optional<DirectoryStamp> now = index.StepStamp(path);
  ASSERT_TRUE(now);
  EXPECT_NE(now, before);
  EXPECT_NE(index.stepStampsEpoch(), epoch);
  EXPECT_FALSE(index.TakeStepEntry(file.string()));
  index.EndStep();
}

INSTANTIATE_TEST_SUITE_P(Notice, StepStamps, BothNotices(), NoticeName);

}  // namespace
}  // namespace morvalen::machine
