// The watch's descriptor is made when the first directory is watched (or at
// once, when asked), and never after the machine has given up its own
// descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "machine/paths/directory_index.h"
#include "machine/process/host_process.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;

// How many inotify descriptors this process holds.
int InotifyDescriptors() {
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored)) {
    std::error_code unreadable;
    const fs::path target = fs::read_symlink(entry.path(), unreadable);
    if (!unreadable && target.string() == "anon_inode:inotify") ++count;
  }
  return count;
}

class WatchDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (InotifyDescriptors() != 0) GTEST_SKIP() << "another watch is open in this process";
    fs::create_directories(directory_.path() / "inner");
  }
  std::string Inner() const { return (directory_.path() / "inner").string(); }
  std::string Outer() const { return directory_.path().string(); }

 private:
  testing::TemporaryDirectory directory_;
};

TEST_F(WatchDescriptor, IsMadeAtTheFirstWatchedDirectory) {
  DirectoryIndex index(ChangeNotice::kWatch);
  EXPECT_EQ(InotifyDescriptors(), 0);
  ASSERT_TRUE(index.StampOf(Inner()));
  EXPECT_EQ(InotifyDescriptors(), 1);
}

TEST_F(WatchDescriptor, IsMadeAtOnceWhenAsked) {
  const DirectoryIndex index(ChangeNotice::kWatch, WatchOpening::kNow);
  EXPECT_EQ(InotifyDescriptors(), 1);
}

TEST_F(WatchDescriptor, IsNeverMadeOnceTheDescriptorsAreGivenUp) {
  DirectoryIndex index(ChangeNotice::kWatch);
  index.GiveUpDescriptors();
  // Stamps serve instead.
  EXPECT_TRUE(index.StampOf(Inner()));
  EXPECT_EQ(InotifyDescriptors(), 0);
}

// The host refused the descriptor at the first watch (no number left): the
// run goes on with stamps, and a later directory does not try again, also
// once a number is free.
TEST_F(WatchDescriptor, IsTriedOnce) {
  const std::string inner = Inner();
  const std::string outer = Outer();
  const int status = RunInChild([&inner, &outer] {
    rlimit before{};
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0) return 2;
    DirectoryIndex index(ChangeNotice::kWatch);
    const int lowestFree = ::dup(0);
    if (lowestFree < 0) return 2;
    ::close(lowestFree);
    if (!LowerOpenFileLimit(static_cast<std::uint64_t>(lowestFree))) return 2;
    if (!index.StampOf(inner)) return 3;
    if (!LowerOpenFileLimit(before.rlim_cur)) return 2;
    if (!index.StampOf(outer)) return 3;
    return InotifyDescriptors() == 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(WatchDescriptor, IsNeverMadeForStamps) {
  DirectoryIndex index(ChangeNotice::kStamps, WatchOpening::kNow);
  EXPECT_TRUE(index.StampOf(Inner()));
  EXPECT_EQ(InotifyDescriptors(), 0);
}

}  // namespace
}  // namespace morvalen::machine
