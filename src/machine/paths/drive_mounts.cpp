/*
 * Works out where the host working directory lies inside a drive's mount. The constructor and
 * Substitute strip trailing slashes before a path is stored, and Below relies on that when it
 * compares prefixes. CurrentDirectory and HostDirectoryBelow turn its answer into DOS form or host
 * form.
 */
#include "machine/paths/drive_mounts.h"

#include <utility>

#include "machine/paths/dos_names.h"

namespace morvalen::machine {
namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

DriveMounts::DriveMounts(std::array<std::optional<std::string>, kDriveCount> mounts,
                         std::string workingDirectory)
    : mounts_(std::move(mounts)),
      workingDirectory_(WithoutTrailingSlash(std::move(workingDirectory))) {
  for (auto& mount : mounts_) {
    if (mount) mount = WithoutTrailingSlash(*mount);
  }
}

void DriveMounts::Substitute(std::uint8_t drive, std::string directory) {
  // A drive already mounted, or a number from 26 up, leaves the table as it is.
  if (drive < kDriveCount && !mounts_[drive])
    mounts_[drive] = WithoutTrailingSlash(std::move(directory));
}

const std::optional<std::string>& DriveMounts::Mount(std::uint8_t drive) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::optional<std::string> kNone;
  return drive < kDriveCount ? mounts_[drive] : kNone;
}

std::optional<std::string_view> DriveMounts::Below(const std::string& mount) const {
  // Taken apart because the test below wants a "/" right after the mount: in "/home" the root is
  // followed by "h".
  if (mount == "/") return std::string_view(workingDirectory_);
  // The test for "/" keeps "/home/user" from counting as below "/home/us".
  if (workingDirectory_.starts_with(mount) &&
      (workingDirectory_.size() == mount.size() || workingDirectory_[mount.size()] == '/')) {
    return std::string_view(workingDirectory_).substr(mount.size());
  }
  return std::nullopt;
}

std::optional<std::string> DriveMounts::CurrentDirectory(std::uint8_t drive) const {
  const std::optional<std::string>& mount = Mount(drive);
  if (!mount) return std::nullopt;
  const std::optional<std::string_view> below = Below(*mount);
  if (!below) return std::string{};
  std::string dos;
  std::size_t start = 0;
  while (start < below->size()) {
    std::size_t end = below->find('/', start);
    if (end == std::string_view::npos) end = below->size();
    // Skips the empty piece before the leading "/" and between doubled ones: "/src//Work" gives
    // "SRC\WORK".
    if (end > start) {
      if (!dos.empty()) dos.push_back('\\');
      dos += UpperAscii(below->substr(start, end - start));
    }
    start = end + 1;
  }
  return dos;
}

std::optional<std::string> DriveMounts::HostDirectoryBelow(std::uint8_t drive) const {
  const std::optional<std::string>& mount = Mount(drive);
  if (!mount) return std::nullopt;
  std::string_view below = Below(*mount).value_or(std::string_view{});
  while (below.starts_with('/')) below.remove_prefix(1);
  return std::string(below);
}

}  // namespace morvalen::machine
