/*
 * Makes a descriptor blocking again and keeps its other status flags; unreadable flags change
 * nothing.
 */
#include "machine/host_file_checks.h"

#include <fcntl.h>

namespace morvalen::machine {

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace morvalen::machine
