/*
 * Wraps a few host calls for files, pipes, child processes, limits and mounts. Failures come back
 * as values: an open that fails gives an invalid HostFile, a fork that fails gives -1. A HostFile
 * owns its descriptor, and moving from it leaves -1 behind, so one object closes it.
 */
#include "machine/process/host_process.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace morvalen::machine {

HostFile HostFile::OpenForReading(const std::string& path) {
  return HostFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

HostFile HostFile::CreateForWriting(const std::string& path) {
  return HostFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

HostFile HostFile::OpenDevice(const std::string& path) {
  return HostFile(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
}

HostFile::HostFile(HostFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

HostPipe HostPipe::Make() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  HostPipe pipe;
  pipe.reading = HostFile(ends[0]);
  pipe.writing = HostFile(ends[1]);
  return pipe;
}

int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // _exit skips the atexit handlers and stdio buffers copied from the parent, which could
  // otherwise act twice. Only the low eight bits survive: a body returning 256 reports 0.
  if (child == 0) ::_exit(body() & 0xFF);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Kept above 255 so that it cannot pass for an exit status: SIGKILL (9) gives 265.
  if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
  return -1;
}

bool LowerOpenFileLimit(std::uint64_t count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // Only the soft limit changes; the hard limit read above is handed back as it was.
  limit.rlim_cur = static_cast<rlim_t>(count);
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

bool MountTmpfs(const std::string& directory, const std::string& options) {
  return ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool RemountReadOnly(const std::string& directory) {
  return ::mount("tmpfs", directory.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void Unmount(const std::string& directory) {
  ::umount2(directory.c_str(), MNT_DETACH);
}

}  // namespace morvalen::machine
