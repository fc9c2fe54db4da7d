// What the machine asks of a host entry before it uses it as a DOS file:
// its type, and whether it is read-only.
#pragma once

#include <sys/stat.h>

namespace morvalen::machine {

// A regular file without any write bit is read-only, whoever runs the
// program (root included).
inline bool IsReadOnly(mode_t mode) {
  return S_ISREG(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
inline bool IsReadOnly(const struct stat& info) {
  return IsReadOnly(info.st_mode);
}

// The last component of a file's path is used only when it is a regular
// file or a character device: a link, a FIFO, a socket or a block device
// named like a file is refused and left as it is.
inline bool IsUsableFileType(mode_t mode) {
  return S_ISREG(mode) || S_ISCHR(mode);
}

// What an entry found in place of a file refuses with: a directory, a
// read-only file when writing, and every entry that is not a usable file.
// Only the entry's mode is looked at.
inline bool RefusesAccess(mode_t mode, bool writing) {
  return S_ISDIR(mode) || !IsUsableFileType(mode) || (writing && IsReadOnly(mode));
}
inline bool RefusesAccess(const struct stat& info, bool writing) {
  return RefusesAccess(info.st_mode, writing);
}

// What a refused entry is, for the host's words on the failure: "a
// symbolic link", "a FIFO", ..., "a read-only file".
const char* RefusedEntryKind(const struct stat& info);

// A character device opened without blocking reads and writes as usual
// from here on.
void ClearNonBlocking(int fd);

}  // namespace morvalen::machine
