// Host files and directories of a test: a fresh directory of its own, and
// the content of files read back.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace morvalen::testing {

// Where tests make their scratch files and directories: $TMPDIR, else /tmp.
std::filesystem::path ScratchRoot();

// A fresh directory under ScratchRoot() with a DOS-shaped name (a letter and seven
// upper-case hex digits), so that the program reaches it by its exact bytes
// without looking through whatever else lies there; made with an exclusive
// mkdir, so that parallel test processes never share one. Removed with
// everything in it.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(char letter = 'E');
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole content of a host file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);

// Name and content of every regular file in `directory`, sorted by name.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory);

}  // namespace morvalen::testing
