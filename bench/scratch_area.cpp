#include "scratch_area.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvalen::bench {

namespace {

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) {
    throw std::runtime_error("mkdir " + path + ": " + std::strerror(errno));
  }
}

void RemoveTree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    unlink(path.c_str());
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = path + "/" + name;
    if (entry->d_type == DT_DIR) {
      RemoveTree(child);
    } else {
      unlink(child.c_str());
    }
  }
  closedir(dir);
  rmdir(path.c_str());
}

std::string TestFileName(const std::string& dir, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "/_T%03d.TMP", index);
  return dir + name;
}

}  // namespace

ScratchArea::ScratchArea() {
  const char* root = std::getenv("MORVALEN_BENCH_DIR");
  std::string parent = root != nullptr && *root != '\0' ? root : "/tmp";
  // A short upper-case name, unique to this process.
  char name[32];
  std::snprintf(name, sizeof name, "/MVB%05d", static_cast<int>(getpid() % 100000));
  base_ = parent + name;
  RemoveTree(base_);
  MakeDir(base_);
  MakeDir(EmptyDir());
  MakeDir(BigDir());
}

ScratchArea::~ScratchArea() {
  RemoveTree(base_);
}

std::string ScratchArea::InputFile(const std::string& label, const std::string& text) const {
  std::string path = base_ + "/in." + label;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

void ScratchArea::FillBig(int count) const {
  char name[64];
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      std::snprintf(name, sizeof name, "/unrelated-host-file-%06d.data", i);
    } else {
      std::snprintf(name, sizeof name, "/U%07d.DAT", i);
    }
    std::string path = BigDir() + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    close(fd);
  }
}

int ScratchArea::SweepTestFiles(const std::string& dir, int fileCount) const {
  int left = 0;
  for (int index = 1; index <= fileCount; ++index) {
    if (unlink(TestFileName(dir, index).c_str()) == 0) ++left;
  }
  return left;
}

long ScratchArea::CountEntries(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return -1;
  long count = 0;
  while (dirent* entry = readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  }
  closedir(handle);
  return count;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace morvalen::bench
