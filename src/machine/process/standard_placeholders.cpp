#include "machine/process/standard_placeholders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace morvalen::machine {
namespace {

bool Closed(int fd) {
  return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

StandardPlaceholders::StandardPlaceholders() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!Closed(fd)) continue;
    // The numbers below `fd` are taken by now, so the open gets `fd`
    // itself. /dev/null read-only: reads give end of input, writes EBADF.
    held_[static_cast<std::size_t>(fd)] =
        ::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY) == fd;
  }
}

StandardPlaceholders::~StandardPlaceholders() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (held_[static_cast<std::size_t>(fd)]) ::close(fd);
  }
}

}  // namespace morvalen::machine
