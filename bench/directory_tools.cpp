/*
 * Wraps POSIX directory calls and file streams for the driver's scratch work. Making a directory
 * or a file throws on failure, since a measurement would rest on it, while removal ignores errors
 * and goes as far as it can. The name checks at the top serve the search for leftover test files,
 * and DirHandle closes a directory on every way out.
 */
#include "directory_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace morvalen::bench {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::runtime_error HostError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

bool IsDotEntry(std::string_view name) {
  return name == "." || name == "..";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // toupper is undefined for negative values, which a plain char above 0x7F may be, hence the
    // casts.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The prefix and suffix take 6 characters, so 7 demands at least one between them: "_t1.tmp"
// matches, "_T.TMP" does not.
bool IsTestFileName(std::string_view name) {
  return name.size() >= 7 && EqualsIgnoringCase(name.substr(0, 2), "_T") &&
         EqualsIgnoringCase(name.substr(name.size() - 4), ".TMP");
}

}  // namespace

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) throw HostError("mkdir", path);
}

void RemoveTree(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, so a link to a directory goes to unlink below and its target
  // is not entered.
  if (lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlink(path.c_str());
    return;
  }
  if (DirHandle dir{opendir(path.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      if (!IsDotEntry(entry->d_name)) RemoveTree(path + "/" + entry->d_name);
    }
  }
  rmdir(path.c_str());
}

void CreateEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw HostError("cannot create", path);
  close(fd);
}

long CountEntries(const std::string& dir) {
  DirHandle handle{opendir(dir.c_str())};
  if (!handle) return -1;
  long count = 0;
  while (dirent* entry = readdir(handle.get())) count += IsDotEntry(entry->d_name) ? 0 : 1;
  return count;
}

std::string FirstTestFileName(const std::string& dir) {
  DirHandle handle{opendir(dir.c_str())};
  if (!handle) return {};
  while (dirent* entry = readdir(handle.get())) {
    if (IsTestFileName(entry->d_name)) return entry->d_name;
  }
  return {};
}

// unlink succeeds only for a file that was there, so the successes are the leftovers. They are
// gone afterwards, and the next run in `dir` does not meet them.
int SweepTestFiles(const std::string& dir, int fileCount) {
  int left = 0;
  char name[32];
  for (int index = 1; index <= fileCount; ++index) {
    std::snprintf(name, sizeof name, "/_T%03d.TMP", index);
    if (unlink((dir + name).c_str()) == 0) ++left;
  }
  return left;
}

// A file that cannot be opened reads as empty text, without an exception.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace morvalen::bench
