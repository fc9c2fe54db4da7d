/*
 * Words a refused entry's kind from its mode bits, and clears the non-blocking flag of an open
 * descriptor.
 */
#include "machine/disk/host_file_checks.h"

#include <fcntl.h>

namespace morvalen::machine {

const char* RefusedEntryKind(const struct stat& info) {
  // Can hold only for what lstat filled in: stat follows the link.
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISBLK(info.st_mode)) return "a block device";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (IsReadOnly(info)) return "a read-only file";
  return "not a file";
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the settable flags together, so the others go back as read; if reading them
  // failed, nothing is changed.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace morvalen::machine
