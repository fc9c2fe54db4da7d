// The test files a run makes: their names, and what the first pass leaves
// in them.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace morvalen::e2e {

// "_T001.TMP" for 1.
inline std::string TestFileName(int index) {
  std::string name = "_T000.TMP";
  for (std::size_t at = 4; at >= 2; --at, index /= 10) {
    name[at] = static_cast<char>('0' + index % 10);
  }
  return name;
}

// Files 1..count, each holding its three records of 36 zero bytes.
inline std::map<std::string, std::string> FirstPassFiles(int count) {
  std::map<std::string, std::string> files;
  for (int i = 1; i <= count; ++i) files[TestFileName(i)] = std::string(108, '\0');
  return files;
}

// A read-only file at `path` holding `content`: the run-time opens it for
// reading, and the first write of its records is refused.
inline void MakeReadOnlyFile(const std::filesystem::path& path, const std::string& content) {
  namespace fs = std::filesystem;
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace morvalen::e2e
