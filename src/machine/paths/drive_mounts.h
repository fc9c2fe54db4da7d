// The drives of the machine: each mounted drive letter stands for one host
// directory, and its current directory is the host working directory as
// seen from that mount.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/dos.h"

namespace morvalen::machine {

inline constexpr std::size_t kDriveCount = 26;
// The longest current directory that 47h hands back (its 64-byte buffer
// holds 63 characters and the terminator).
inline constexpr std::size_t kCurrentDirectoryLimit = 63;

class DriveMounts {
 public:
  // `mounts[0]` is drive A. Host directories are used without a trailing
  // "/" (the root stays "/"). `workingDirectory` is an absolute host path.
  DriveMounts(std::array<std::optional<std::string>, kDriveCount> mounts,
              std::string workingDirectory);

  // The host directory of a drive (0 = A), if it is mounted.
  const std::optional<std::string>& Mount(std::uint8_t drive) const;

  // The current directory of a drive (0 = A) in DOS form, without drive and
  // without leading or trailing "\" (empty for the root): the working
  // directory's components below the mount, a-z upper-cased. A working
  // directory outside the mount is the root.
  std::optional<std::string> CurrentDirectory(std::uint8_t drive) const;

  // The working directory below the mount of a drive as the host spells it,
  // "/"-separated, without leading or trailing "/" (empty for the root or a
  // working directory outside the mount): where a relative DOS path starts.
  std::optional<std::string> HostDirectoryBelow(std::uint8_t drive) const;

  // Mounts a drive that no mount holds yet on `directory` (as SUBST gives a
  // directory a drive).
  void Substitute(std::uint8_t drive, std::string directory);

  const std::string& workingDirectory() const { return workingDirectory_; }

 private:
  // The working directory below the mount, or nullopt when it lies outside.
  std::optional<std::string_view> Below(const std::string& mount) const;

  std::array<std::optional<std::string>, kDriveCount> mounts_;
  std::string workingDirectory_;
};

}  // namespace morvalen::machine
