// The open files by identity: after any mix of adds and removes, with
// handles used again and the table laid out afresh as it fills, an identity
// finds exactly the handles open with it.
#include "machine/disk/identity_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace morvalen::machine {
namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;

std::set<Handle> HandlesOf(const IdentityTable& table, Identity identity) {
  std::set<Handle> seen;
  const bool stopped = table.AnyOf(identity.first, identity.second, [&](Handle handle) {
    EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle << " asked twice";
    return false;
  });
  EXPECT_FALSE(stopped);
  return seen;
}

TEST(IdentityTable, FindsExactlyTheOpenHandlesOfAnIdentity) {
  // A few identities opened many times over, and many opened once, on two
  // devices whose inodes are the same numbers.
  std::vector<Identity> identities;
  for (std::uint64_t inode = 0; inode < 300; ++inode)
    identities.push_back({inode % 2, 1000 - inode});
  std::mt19937 random(21);
  IdentityTable table;
  std::map<Handle, Identity> open;
  for (int step = 0; step < 20000; ++step) {
    const auto handle = static_cast<Handle>(3 + random() % 400);
    if (open.contains(handle)) {
      table.Remove(handle);
      open.erase(handle);
    } else {
      const Identity identity =
          random() % 4 == 0 ? identities[random() % 3] : identities[random() % identities.size()];
      table.Add(handle, identity.first, identity.second);
      open[handle] = identity;
    }
    ASSERT_EQ(table.size(), open.size());
    if (step % 97 != 0) continue;
    for (const Identity& identity : identities) {
      std::set<Handle> expected;
      for (const auto& [h, i] : open) {
        if (i == identity) expected.insert(h);
      }
      ASSERT_EQ(HandlesOf(table, identity), expected) << "step " << step;
    }
  }
}

// The program's own pattern: a few files open, each closed file followed by
// a new one, every one of another inode, on the same few handles.
TEST(IdentityTable, ClosedFilesLeaveNothingBehind) {
  IdentityTable table;
  constexpr std::uint64_t kOpen = 3;
  for (std::uint64_t inode = 0; inode < 5000; ++inode) {
    const auto handle = static_cast<Handle>(5 + inode % kOpen);
    if (inode >= kOpen) {
      table.Remove(handle);
      ASSERT_TRUE(HandlesOf(table, {7, inode - kOpen}).empty()) << inode;
    }
    table.Add(handle, 7, inode);
    ASSERT_EQ(HandlesOf(table, {7, inode}), std::set<Handle>{handle}) << inode;
    ASSERT_EQ(table.size(), std::min(inode + 1, kOpen));
  }
}

TEST(IdentityTable, StopsAtTheFirstHandleTheTestHoldsFor) {
  IdentityTable table;
  EXPECT_FALSE(table.AnyOf(1, 2, [](Handle) { return true; }));  // nothing added yet
  table.Add(5, 1, 2);
  table.Add(6, 1, 2);
  table.Add(7, 1, 3);
  int asked = 0;
  EXPECT_TRUE(table.AnyOf(1, 2, [&](Handle handle) {
    ++asked;
    return handle == 5 || handle == 6;
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(table.AnyOf(1, 3, [](Handle handle) { return handle != 7; }));
  table.Remove(7);
  EXPECT_FALSE(table.AnyOf(1, 3, [](Handle) { return true; }));
  // The handle comes back with another file.
  table.Add(7, 1, 2);
  EXPECT_EQ(HandlesOf(table, {1, 2}), (std::set<Handle>{5, 6, 7}));
}

}  // namespace
}  // namespace morvalen::machine
