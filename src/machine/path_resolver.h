// From a DOS path to a host path. Both "\" and "/" separate and empty
// components are skipped. Each directory component resolves to the entry
// with exactly its bytes, else to the one directory equal to it ignoring
// case, else to the one directory whose DOS form it is; two candidates at a
// step mean not found. The last component of a file resolves only by exact
// bytes or by being the one entry equal to it ignoring case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/directory_index.h"
#include "machine/dos.h"
#include "machine/drive_mounts.h"

namespace morvalen::machine {

struct ResolvedPath {
  // kNone when the directory of the path was found; else kPathNotFound, or
  // kNone with `hostErrno` set when the host refused to look.
  DosError error = DosError::kNone;
  int hostErrno = 0;
  std::uint8_t drive = 0;  // 0 = A
  std::string directory;   // the host directory that holds the last component
  std::string name;        // the last component as the DOS path gives it
  // The host name the last component resolved to, when an entry exists.
  std::optional<std::string> existing;
  // More than one entry equals the last component ignoring case, and none
  // has exactly its bytes.
  bool ambiguous = false;

  bool DirectoryFound() const { return error == DosError::kNone && hostErrno == 0; }
  // The host path of the existing entry, or of `name` when there is none.
  std::string HostPath() const;
};

class PathResolver {
 public:
  PathResolver(const DriveMounts& drives, std::uint8_t currentDrive, DirectoryIndex& index)
      : drives_(drives), currentDrive_(currentDrive), index_(index) {}

  // Resolves the directory part of `dosPath` and looks up its last
  // component. With `lookUpLast` false (a search pattern), only the
  // directory is resolved.
  ResolvedPath Resolve(std::string_view dosPath, bool lookUpLast = true) const;

 private:
  std::optional<std::string> ResolveDirectory(const std::string& parent, std::string_view name,
                                              int& hostErrno) const;

  const DriveMounts& drives_;
  std::uint8_t currentDrive_;
  DirectoryIndex& index_;
};

}  // namespace morvalen::machine
