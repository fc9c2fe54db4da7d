// Whole runs in a TEMP where someone else has put entries named like the
// test files, under tight limits, and on a drive mounted where no directory
// is. Each run must refuse what it was not meant to touch, report it in one
// line, and leave every such entry (and what a link points to) as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "machine/process/host_process.h"
#include "support/tmpfs_mount.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A loop device over a small file of known bytes, for as long as the object
// lives; only root can make one (`ready()` false otherwise).
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& backing) {
    if (!machine::RunningAsRoot()) return;
    WriteHostFile(backing, std::string(4096, 'L'));
    const std::string command = "losetup -f --show " + backing.string() + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
    if (!out) return;
    char line[256] = {};
    if (std::fgets(line, sizeof line, out.get()) == nullptr) return;
    device_ = std::string(line);
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
    struct stat info {};
    if (::stat(device_.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) rdev_ = info.st_rdev;
  }
  ~LoopDevice() {
    if (!device_.empty()) {
      const int ignored = std::system(("losetup -d " + device_ + " 2>/dev/null").c_str());
      static_cast<void>(ignored);
    }
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  bool ready() const { return rdev_ != 0; }
  // A block device node for it at `path`.
  bool MakeNode(const fs::path& path) const {
    return ::mknod(path.c_str(), S_IFBLK | 0600, rdev_) == 0;
  }

 private:
  std::string device_;
  dev_t rdev_ = 0;
};

// The scene of one row: TEMP (on a small tmpfs where root can mount one),
// a directory outside it, and what the row leaves there.
struct Scene {
  fs::path temp;
  fs::path outside;
  std::unique_ptr<LoopDevice> loop;
  int heldFd = -1;  // a FIFO end the row keeps open
  std::string heldBytes;
  ~Scene() {
    if (heldFd >= 0) ::close(heldFd);
  }
};

struct EntryCase {
  std::string name;
  bool needsRoot;
  // Puts the entry in place; false when the host cannot (the row skips).
  std::function<bool(Scene&)> arrange;
  int failingFile;  // the file whose open is refused
  // Asserts that the entry, and what it may point to, is as it was.
  std::function<void(Scene&)> untouched;
};

fs::path First(const Scene& s) {
  return s.temp / "_T001.TMP";
}

const EntryCase kEntries[] = {
    {"LinkToAFileOutside", false,
     [](Scene& s) {
       WriteHostFile(s.outside / "precious", "keep these bytes");
       fs::create_symlink(s.outside / "precious", First(s));
       return true;
     },
     1,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_symlink(First(s)));
       EXPECT_EQ(fs::read_symlink(First(s)), s.outside / "precious");
       EXPECT_EQ(testing::ReadHostFile(s.outside / "precious"), "keep these bytes");
     }},
    {"DanglingLink", false,
     [](Scene& s) {
       fs::create_symlink(s.outside / "made-by-nobody", First(s));
       return true;
     },
     1,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_symlink(First(s)));
       EXPECT_FALSE(fs::exists(fs::symlink_status(s.outside / "made-by-nobody")));
     }},
    {"LinkToABlockDevice", true,
     [](Scene& s) {
       s.loop = std::make_unique<LoopDevice>(s.outside / "backing");
       if (!s.loop->ready() || !s.loop->MakeNode(s.outside / "disk")) return false;
       fs::create_symlink(s.outside / "disk", First(s));
       return true;
     },
     1,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_symlink(First(s)));
       EXPECT_EQ(testing::ReadHostFile(s.outside / "backing"), std::string(4096, 'L'));
     }},
    {"BlockDevice", true,
     [](Scene& s) {
       s.loop = std::make_unique<LoopDevice>(s.outside / "backing");
       return s.loop->ready() && s.loop->MakeNode(First(s));
     },
     1,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_block_file(fs::symlink_status(First(s))));
       EXPECT_EQ(testing::ReadHostFile(s.outside / "backing"), std::string(4096, 'L'));
     }},
    {"Fifo", false, [](Scene& s) { return ::mkfifo(First(s).c_str(), 0666) == 0; }, 1,
     [](Scene& s) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(First(s)))); }},
    {"FifoWithAFullBuffer", false,
     [](Scene& s) {
       if (::mkfifo(First(s).c_str(), 0666) != 0) return false;
       s.heldFd = ::open(First(s).c_str(), O_RDWR | O_NONBLOCK);
       const std::string chunk(4096, 'F');
       while (::write(s.heldFd, chunk.data(), chunk.size()) > 0) s.heldBytes += chunk;
       return s.heldFd >= 0 && !s.heldBytes.empty();
     },
     1,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_fifo(fs::symlink_status(First(s))));
       std::string back;
       char buffer[4096];
       for (ssize_t n; (n = ::read(s.heldFd, buffer, sizeof buffer)) > 0;) {
         back.append(buffer, static_cast<std::size_t>(n));
       }
       EXPECT_EQ(back, s.heldBytes);
     }},
    {"DirectoryAsTheSecondFile", false,
     [](Scene& s) {
       fs::create_directory(s.temp / "_T002.TMP");
       WriteHostFile(s.temp / "_T002.TMP" / "inside", "i");
       return true;
     },
     2,
     [](Scene& s) {
       EXPECT_TRUE(fs::is_directory(fs::symlink_status(s.temp / "_T002.TMP")));
       EXPECT_EQ(testing::ReadHostFile(s.temp / "_T002.TMP" / "inside"), "i");
     }},
};

void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

class UnsafeEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(UnsafeEntry, IsRefusedAndLeftAsItWas) {
  const EntryCase& row = GetParam();
  if (row.needsRoot && !machine::RunningAsRoot()) GTEST_SKIP() << "needs root";
  TemporaryDirectory scratch;
  // As root, TEMP is a tmpfs of its own, where device nodes can be made;
  // the scene (open FIFO ends, the loop device) goes before it.
  testing::TmpfsMount tmpfs(scratch.path() / "TEMP", "size=256k");
  Scene scene;
  scene.temp = scratch.path() / "TEMP";
  scene.outside = scratch.path() / "outside";
  fs::create_directories(scene.outside);
  if (!row.arrange(scene)) GTEST_SKIP() << "the host cannot make this entry";

  const BinaryResult result = RunBinary(BinaryRun{}.Temp(scene.temp).Input("3\r\n"));
  EXPECT_EQ(result.output, "? 3\r\n" + ProgressLines(1, row.failingFile) +
                               Report("Path/File access error", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 75);
  row.untouched(scene);
}

INSTANTIATE_TEST_SUITE_P(NamedLikeATestFile, UnsafeEntry, ::testing::ValuesIn(kEntries),
                         [](const auto& param) { return param.param.name; });

// Too few handles: the refusal is a handle error at the open, also where
// TEMP is reached only by listing a directory (its name in lower case).
struct LimitCase {
  std::string name;
  std::string tempBelow;  // TEMP below the test directory
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class HandleShortage : public ::testing::TestWithParam<LimitCase> {};

TEST_P(HandleShortage, IsAnAccessErrorAtTheOpen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program loads shared libraries, which needs more handles";
#endif
  TemporaryDirectory scratch;
  const fs::path temp = scratch.path() / GetParam().tempBelow;
  fs::create_directories(temp);
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp).Input("3\r\n").HandleLimit(3));
  EXPECT_EQ(result.output,
            "? 3\r\n" + ProgressLines(1, 1) + Report("Path/File access error", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 75);
  EXPECT_TRUE(FilesIn(temp).empty());
}

INSTANTIATE_TEST_SUITE_P(UlimitN3, HandleShortage,
                         ::testing::Values(LimitCase{"ExactName", "TEMP"},
                                           LimitCase{"ListedName", "lower/temp"}),
                         [](const auto& param) { return param.param.name; });

// Drive C: mounted where there is no directory: every path on it is "path
// not found", whether TEMP names a directory on it or is unset (the current
// directory, outside the mount, is the drive's root).
struct MountCase {
  std::string name;
  bool mountOnAFile;
  bool setTemp;
};

void PrintTo(const MountCase& c, std::ostream* out) {
  *out << c.name;
}

class BrokenMount : public ::testing::TestWithParam<MountCase> {};

TEST_P(BrokenMount, EveryPathIsNotFound) {
  TemporaryDirectory scratch;
  const fs::path mount = scratch.path() / "DRIVE";
  if (GetParam().mountOnAFile) WriteHostFile(mount, "a file");
  BinaryRun run;
  run.Set("MORVALEN_DRIVE_C", mount).Input("3\r\n").In(scratch.path());
  if (GetParam().setTemp) run.Set("TEMP", "C:\\TMP");
  const BinaryResult result = RunBinary(run);
  EXPECT_EQ(result.output,
            "? 3\r\n" + ProgressLines(1, 1) + Report("Path not found", kOpenFileAddress));
  EXPECT_EQ(result.exitCode, 76);
  if (GetParam().mountOnAFile) {
    EXPECT_EQ(testing::ReadHostFile(mount), "a file");
  } else {
    EXPECT_FALSE(fs::exists(mount));
  }
  EXPECT_TRUE(FilesIn(scratch.path()).size() == (GetParam().mountOnAFile ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(DriveC, BrokenMount,
                         ::testing::Values(MountCase{"MissingTempUnset", false, false},
                                           MountCase{"MissingTempOnIt", false, true},
                                           MountCase{"OnAFileTempUnset", true, false}),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace morvalen::e2e
