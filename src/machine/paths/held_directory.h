// A descriptor of a host directory that the machine holds for itself: the
// directory it reached stays the one its calls act in (the *at calls), and
// a probe of a name looks up that one name rather than the whole path. The
// descriptor is never 0, 1 or 2.
#pragma once

#include <string>
#include <utility>

namespace morvalen::machine {

class HeldDirectory {
 public:
  HeldDirectory() = default;
  // Holds `path` when it is a directory the host lets the machine open;
  // else holds nothing (fd() < 0, and `openErrno` tells why).
  explicit HeldDirectory(const std::string& path);
  ~HeldDirectory();
  HeldDirectory(HeldDirectory&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), openErrno_(other.openErrno_) {}
  HeldDirectory& operator=(HeldDirectory&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(openErrno_, other.openErrno_);
    return *this;
  }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  int fd() const { return fd_; }
  int openErrno() const { return openErrno_; }

 private:
  int fd_ = -1;
  int openErrno_ = 0;
};

}  // namespace morvalen::machine
