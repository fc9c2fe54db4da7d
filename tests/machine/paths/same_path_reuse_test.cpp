// Within one operation, a path resolved again (an open after a search, a
// second open of the same name) is answered from the resolution before it.
// That answer is kept only for a path whose last component stands in the
// path itself, behind its last directory part: a path ending in a separator,
// or in "..", names its last component some other way, and is resolved
// afresh every time.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "machine/paths/directory_index.h"
#include "machine/paths/drive_mounts.h"
#include "machine/paths/named_paths.h"
#include "machine/paths/path_resolver.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {

namespace fs = std::filesystem;

TEST(SamePathReuse, APathNotEndingInItsOwnNameResolvesAlikeEveryTimeInAStep) {
  const testing::TemporaryDirectory root;
  fs::create_directories(root.path() / "WORK" / "SUB");
  std::array<std::optional<std::string>, kDriveCount> mounts{};
  mounts[2] = root.path().string();
  const DriveMounts drives(mounts, (root.path() / "WORK").string());
  const struct {
    const char* path;
    const char* in;    // the directory it reaches, below the mount
    const char* name;  // its last component
  } cases[] = {
      {"C:\\WORK\\", "WORK", ""},  // a directory: no last component
      {"C:\\WORK\\SUB\\..", "", "WORK"},
      {"SUB\\..", "", "WORK"},           // from the working directory, as the host spells it
      {"C:\\WORK\\SUB", "WORK", "SUB"},  // the plain road beside them
  };
  for (const auto& c : cases) {
    DirectoryIndex index(ChangeNotice::kStamps);
    PathResolver resolver(drives, 2, index, NamedPaths());
    index.BeginStep();
    // The first walks, the second recalls the remembered directory part,
    // the third is the same path again within the step.
    for (int round = 0; round < 3; ++round) {
      ResolvedPath resolved;
      resolver.Resolve(c.path, Lookup::kDirectory, resolved);
      EXPECT_TRUE(resolved.DirectoryFound()) << c.path << " round " << round;
      EXPECT_EQ(resolved.name, c.name) << c.path << " round " << round;
      const fs::path in = *c.in == '\0' ? root.path() : root.path() / c.in;
      EXPECT_EQ(resolved.directory(), in.string()) << c.path << " round " << round;
    }
    index.EndStep();
  }
}

}  // namespace
}  // namespace morvalen::machine
