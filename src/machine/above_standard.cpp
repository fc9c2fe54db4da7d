/*
 * Duplicates a descriptor from the standard range upwards, then closes the original.
 */
#include "machine/above_standard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace morvalen::machine {

int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // close may change errno, so the failure reason of fcntl is kept across it.
  const int reason = errno;
  ::close(fd);
  errno = reason;
  return moved;
}

}  // namespace morvalen::machine
