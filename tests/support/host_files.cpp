#include "support/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace morvalen::testing {
namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory(char letter) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    const unsigned serial = (static_cast<unsigned>(getpid()) * 64U + counter++) % 0x10000000U;
    char name[32];
    std::snprintf(name, sizeof name, "/tmp/%c%07X", letter, serial);
    if (mkdir(name, 0700) == 0) {
      path_ = name;
      return;
    }
    if (errno != EEXIST) throw std::runtime_error(std::string("mkdir ") + name);
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> FilesIn(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = ReadHostFile(entry.path());
  }
  return files;
}

}  // namespace morvalen::testing
