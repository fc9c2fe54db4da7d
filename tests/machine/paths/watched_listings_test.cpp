// A watched directory's listing is read once and kept up to date from what
// its watch reports: a name another process makes afterwards is found
// without the directory being read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "machine/paths/directory_index.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;

TEST(WatchedListing, TakesInANameMadeAfterItWasReadWithoutReadingAgain) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path().string();
  DirectoryIndex index(ChangeNotice::kWatch);
  // The first look watches the directory and reads its listing.
  EXPECT_TRUE(index.CaseVariants(path, "late.txt", false).empty());
  // A watched directory's stamp counts its changes; a stat's never does.
  const std::optional<DirectoryStamp> listed = index.ListingStamp(path);
  ASSERT_TRUE(listed);
  if (listed->changes == 0) GTEST_SKIP() << "no watch on this host";
  const std::uint64_t scans = index.scans();
  std::ofstream(directory.path() / "Late.Txt") << "x";
  EXPECT_EQ(index.CaseVariants(path, "late.txt", false), std::vector<std::string>{"Late.Txt"});
  EXPECT_EQ(index.CaseVariants(path, "LATE.TXT", false), std::vector<std::string>{"Late.Txt"});
  EXPECT_EQ(index.scans(), scans);
  fs::remove(directory.path() / "Late.Txt");
  EXPECT_TRUE(index.CaseVariants(path, "late.txt", false).empty());
  EXPECT_EQ(index.scans(), scans);
}

// A watched directory removed after its entry was last looked at: the
// reports of its end (its own removal, then the end of its watch) forget it
// once, and the later ones find nothing left of it.
TEST(WatchedListing, ADirectoryRemovedAfterItWasLookedAtIsForgotten) {
  const testing::TemporaryDirectory directory;
  const fs::path gone = directory.path() / "GONE";
  fs::create_directory(gone);
  DirectoryIndex index(ChangeNotice::kWatch);
  const std::optional<DirectoryStamp> first = index.StampOf(gone.string());
  ASSERT_TRUE(first);
  if (!first->FromWatch()) GTEST_SKIP() << "no watch on this host";
  EXPECT_EQ(index.StampOf(gone.string()), first);
  fs::remove(gone);
  EXPECT_FALSE(index.StampOf(gone.string()));
  fs::create_directory(gone);
  const std::optional<DirectoryStamp> again = index.StampOf(gone.string());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->FromWatch());
  EXPECT_EQ(index.StampOf(gone.string()), again);
}

// The machine's own create is noted on the listing it went into, so that
// the watch's echo of it leaves that listing alone. The note ends with the
// listing: here the directory is gone before its echo is taken in, and the
// listing made next, for another directory (which mostly takes the place in
// memory the gone one had), takes in another process's change of the same
// name.
TEST(WatchedListing, AnOwnChangeNotedOnAListingEndsWithTheListing) {
  const testing::TemporaryDirectory first;
  const testing::TemporaryDirectory second;
  const std::string gone = (first.path() / "D").string();
  const std::string other = second.path().string();
  fs::create_directory(gone);
  DirectoryIndex index(ChangeNotice::kWatch);
  index.BeginStep();
  EXPECT_TRUE(index.CaseVariants(gone, "X", false).empty());
  const std::optional<DirectoryStamp> listed = index.ListingStamp(gone);
  ASSERT_TRUE(listed);
  if (!listed->FromWatch()) GTEST_SKIP() << "no watch on this host";
  std::ofstream(fs::path(gone) / "x") << "own";
  index.NoteCreated(gone, "x");
  // Another process removes the directory; the step, already up to date
  // with the watch, finds it gone when it reads the listing again.
  fs::remove_all(gone);
  const DirectoryStamp elsewhere{};
  EXPECT_TRUE(index.CaseVariants(gone, "X", false, &elsewhere).empty());
  EXPECT_FALSE(index.ListingStamp(gone));
  EXPECT_TRUE(index.CaseVariants(other, "X", false).empty());
  index.EndStep();

  std::ofstream(second.path() / "x") << "theirs";
  EXPECT_EQ(index.CaseVariants(other, "X", false), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace morvalen::machine
