// Small host services for running the machine under test conditions: files
// opened as descriptors, a child process with its own limits, and tmpfs
// mounts. The machine's own services do not use them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morvalen::machine {

// An open host descriptor, closed with the object.
class HostFile {
 public:
  HostFile() = default;
  static HostFile OpenForReading(const std::string& path);
  static HostFile CreateForWriting(const std::string& path);  // truncates
  static HostFile OpenDevice(const std::string& path);        // read and write, e.g. /dev/null
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  // Takes over an open descriptor.
  explicit HostFile(int fd) : fd_(fd) {}

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A pipe whose reading end is a descriptor and whose writing end can be
// closed early (a reader that went away).
struct HostPipe {
  HostFile reading;
  HostFile writing;
  static HostPipe Make();
};

// Runs `body` in a forked child and gives its exit status (0-255), or 256 +
// the signal number when a signal ended it. The child ends with _exit.
int RunInChild(const std::function<int()>& body);

// Lowers this process's limit of open descriptors to `count`.
bool LowerOpenFileLimit(std::uint64_t count);

// The effective user is root.
bool RunningAsRoot();

// Mounts a tmpfs on `directory` with mount options such as "size=64k" or
// "ro"; false when the host refuses (not root, no tmpfs).
bool MountTmpfs(const std::string& directory, const std::string& options);
bool RemountReadOnly(const std::string& directory);
void Unmount(const std::string& directory);

}  // namespace morvalen::machine
