/*
 * Turns a DOS path into a host directory and a last component, asking the host about exact
 * spellings before the directory index about others. Resolve picks the drive, joins a relative
 * path to that drive's current directory, reduces the dots, then finds the directory part and, on
 * request, the last component. A missing directory is reported in `error`, a host refusal in
 * `hostErrno` with `error` left alone, so callers have to check both.
 */
#include "machine/path_resolver.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "machine/dos_names.h"

namespace morvalen::machine {
namespace {

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The parts are views into `path`, whose text must outlive them. "\A\\B" gives "A" and "B".
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string ResolvedPath::HostPath() const {
  return Join(directory, existing ? *existing : name);
}

// An empty result with `hostErrno` untouched means not found. An exact match that is no directory
// ends the search without trying other spellings.
std::optional<std::string> PathResolver::ResolveDirectory(const std::string& parent,
                                                          std::string_view name,
                                                          int& hostErrno) const {
  const std::string exact = Join(parent, name);
  struct stat info {};
  if (::stat(exact.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return exact;
    return std::nullopt;
  }
  if (errno != ENOENT) {
    if (errno != ENOTDIR && errno != ENAMETOOLONG) hostErrno = errno;
    return std::nullopt;
  }
  std::vector<std::string> candidates = index_.CaseVariants(parent, name, true);
  // DOS forms are tried only when no case variant exists; two case variants already fail the step.
  if (candidates.empty()) candidates = index_.DosFormMatches(parent, name);
  if (candidates.size() != 1) return std::nullopt;
  return Join(parent, candidates.front());
}

ResolvedPath PathResolver::Resolve(std::string_view dosPath, bool lookUpLast) const {
  ResolvedPath result;
  result.drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    const char letter = UpperAscii(dosPath.substr(0, 1)).front();
    if (letter < 'A' || letter > 'Z') {
      result.error = DosError::kPathNotFound;
      return result;
    }
    result.drive = static_cast<std::uint8_t>(letter - 'A');
    dosPath.remove_prefix(2);
  }
  const std::optional<std::string>& mount = drives_.Mount(result.drive);
  if (!mount) {
    result.error = DosError::kPathNotFound;
    return result;
  }

  std::vector<std::string_view> parts;
  // Declared out here because `parts` keeps views into it until the walk is done.
  std::string relativeTo;
  if (dosPath.empty() || !IsSeparator(dosPath.front())) {
    relativeTo = drives_.CurrentDirectory(result.drive).value_or("");
    parts = Components(relativeTo);
  }
  for (std::string_view part : Components(dosPath)) parts.push_back(part);

  // "." stays, ".." climbs, never above the drive's mount.
  std::vector<std::string_view> walk;
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!walk.empty()) walk.pop_back();
      continue;
    }
    walk.push_back(part);
  }
  // A path that ends in a separator names a directory: its last component
  // is empty.
  const bool endsInSeparator = !dosPath.empty() && IsSeparator(dosPath.back());
  // Runs after the dots are reduced, so "A\B\.." leaves "A" as the name, while "A\B\" keeps both
  // in the walk and the name empty.
  if (!walk.empty() && !endsInSeparator) {
    result.name = std::string(walk.back());
    walk.pop_back();
  }

  // Fast road: the whole directory part exists with exactly its bytes.
  std::string directory = *mount;
  for (std::string_view part : walk) directory = Join(directory, part);
  struct stat info {};
  // An empty walk takes the mount as it is, without a stat.
  if (walk.empty() || (::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    result.directory = directory;
  } else {
    directory = *mount;
    for (std::string_view part : walk) {
      std::optional<std::string> next = ResolveDirectory(directory, part, result.hostErrno);
      if (!next) {
        // A host error stays in `hostErrno` alone, so a refusal is not taken for a missing path.
        if (result.hostErrno == 0) result.error = DosError::kPathNotFound;
        return result;
      }
      directory = std::move(*next);
    }
    result.directory = directory;
  }
  if (!lookUpLast || result.name.empty()) return result;

  const std::string exact = Join(result.directory, result.name);
  // lstat does not follow links, so a dangling symbolic link still counts as an existing entry.
  if (::lstat(exact.c_str(), &info) == 0) {
    result.existing = result.name;
    return result;
  }
  if (errno != ENOENT) {
    result.hostErrno = errno;
    return result;
  }
  std::vector<std::string> variants = index_.CaseVariants(result.directory, result.name, false);
  // With "README" and "Readme" on the host, "readme" sets `ambiguous` and leaves `existing` empty.
  if (variants.size() == 1) result.existing = variants.front();
  result.ambiguous = variants.size() > 1;
  return result;
}

}  // namespace morvalen::machine
