/*
 * Opens a directory as a lookup-only descriptor, moves it clear of the standard ones and closes it
 * with the object.
 */
#include "machine/paths/held_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace morvalen::machine {

HeldDirectory::HeldDirectory(const std::string& path)
    : fd_(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) {
    openErrno_ = errno;
    return;
  }
  if (fd_ <= 2) {
    const int moved = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    // Read before the close, which could overwrite errno.
    if (moved < 0) openErrno_ = errno;
    ::close(fd_);
    fd_ = moved;
  }
}

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morvalen::machine
