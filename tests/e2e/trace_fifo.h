// A trace the test reads while the run writes it: a FIFO of one page, so
// that a run soon waits in a trace write once the test stops reading, and
// a signal finds it mid-way, or a test acts at a point of the run it found
// in the trace and then reads the rest so that the run goes on.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace morvalen::e2e {

// The trace line of the create of file 3, written once the file is there.
inline constexpr const char* kThirdFileCreated = "_T003.TMP\" attribute=00h -> handle";

// The reading end of a trace FIFO, opened before the run opens its end.
class TraceFifo {
 public:
  explicit TraceFifo(const std::filesystem::path& path) : path_(path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
  }
  ~TraceFifo() {
    if (fd_ >= 0) close(fd_);
    std::filesystem::remove(path_);
  }
  TraceFifo(const TraceFifo&) = delete;
  TraceFifo& operator=(const TraceFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Reads the trace until it holds `text`; false after the deadline.
  bool ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (seen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 100);
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads the trace until the run closes its end; false after the deadline.
  // Before the run has opened its end a read finds no writer and returns 0
  // as well: only the end of a trace that has begun counts, else a run slow
  // to start would fill the FIFO with no one reading it.
  bool ReadToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 100);
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n == 0 && !seen_.empty()) return true;
      if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  const std::string& seen() const { return seen_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::string seen_;
};

}  // namespace morvalen::e2e
