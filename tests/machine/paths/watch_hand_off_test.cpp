// The end of a run hands the watch descriptor to a short-lived child, so
// that nobody waits for the kernel to tear the watches down. The watches
// are removed first: the child, which may outlive this process for a
// moment, holds a descriptor that watches nothing and so takes no event
// of a later run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/paths/directory_index.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;

std::vector<int> Children() {
  std::ifstream list("/proc/self/task/" + std::to_string(gettid()) + "/children");
  std::vector<int> children;
  for (int pid = 0; list >> pid;) children.push_back(pid);
  return children;
}

// The lines of `pid`'s descriptors that tell of an inotify watch.
int WatchesHeldBy(int pid) {
  int watches = 0;
  std::error_code ignored;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo", ignored)) {
    std::ifstream info(entry.path());
    for (std::string line; std::getline(info, line);) {
      if (line.starts_with("inotify wd:")) ++watches;
    }
  }
  return watches;
}

TEST(WatchHandOff, TheChildHoldsNoWatch) {
  testing::TemporaryDirectory directory;
  fs::create_directories(directory.path() / "inner");
  const std::vector<int> before = Children();
  DirectoryIndex index(ChangeNotice::kWatch);
  ASSERT_TRUE(index.StampOf((directory.path() / "inner").string()));
  ASSERT_GT(WatchesHeldBy(getpid()), 0) << "no watch was set";
  index.CloseWatchAfterExit();
  std::vector<int> children = Children();
  std::erase_if(children, [&](int pid) {
    return std::find(before.begin(), before.end(), pid) != before.end();
  });
  ASSERT_EQ(children.size(), 1U);
  EXPECT_EQ(WatchesHeldBy(children.front()), 0);
}

}  // namespace
}  // namespace morvalen::machine
