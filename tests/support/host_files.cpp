/*
 * Gives tests scratch directories that remove themselves and reads host files back as byte
 * strings. The directory name comes from the process id and a counter shared by all objects of the
 * process, and mkdir decides whether that name is free.
 */
#include "support/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace morvalen::testing {
namespace fs = std::filesystem;

fs::path ScratchRoot() {
  const char* given = std::getenv("TMPDIR");
  if (given != nullptr && given[0] == '/') return fs::path(given);
  return fs::path("/tmp");
}

TemporaryDirectory::TemporaryDirectory(char letter) {
  static std::atomic<unsigned> counter{0};
  const fs::path root = ScratchRoot();
  for (;;) {
    // Each process id has 64 serials before it runs into the next id's; process 1000 making its
    // third directory gets 64002, hence "E000FA02". The modulo keeps the number to seven hex
    // digits.
    const unsigned serial = (static_cast<unsigned>(getpid()) * 64U + counter++) % 0x10000000U;
    char name[16];
    std::snprintf(name, sizeof name, "%c%07X", letter, serial);
    const fs::path path = root / name;
    if (mkdir(path.c_str(), 0700) == 0) {
      path_ = path;
      return;
    }
    // Only a name already taken is worth another serial; other failures would repeat for ever.
    if (errno != EEXIST) throw std::runtime_error("mkdir " + path.string());
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, as a destructor must.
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
