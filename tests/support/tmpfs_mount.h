// A small tmpfs mounted on a host directory for as long as the object
// lives (only root can mount; a test skips when `mounted()` is false).
#pragma once

#include <filesystem>
#include <string>

#include "machine/process/host_process.h"

namespace morvalen::testing {

class TmpfsMount {
 public:
  // Mounts on `directory` (created when missing) with tmpfs options such as
  // "size=8k" or "size=64k,nr_inodes=3".
  TmpfsMount(const std::filesystem::path& directory, const std::string& options)
      : path_(directory.string()) {
    std::filesystem::create_directories(directory);
    mounted_ = machine::RunningAsRoot() && machine::MountTmpfs(path_, options);
  }
  ~TmpfsMount() {
    if (mounted_) machine::Unmount(path_);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace morvalen::testing
