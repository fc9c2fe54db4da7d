#include "machine/paths/path_resolver.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "machine/paths/dos_devices.h"
#include "machine/paths/dos_names.h"

namespace morvalen::machine {
namespace {

// Remembered directory parts beyond this many are forgotten all at once.
constexpr std::size_t kRememberedLimit = 256;

std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

// The components of a path as DOS reads them: "TMP." is "TMP".
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.push_back(WithoutTrailingDot(path.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

// A component with no lower-case letter: the form in which the run-time
// hands over the names the user typed or the environment gave.
bool IsUpperCased(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A last component that names an entry, not a step of the walk: "." and
// ".." act on the walk.
bool IsPlainName(std::string_view last) {
  return last != "." && last != "..";
}

bool IsHostDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const std::string& ResolvedPath::NoDirectory() {
  static const std::string none;
  return none;
}

std::string ResolvedPath::HostPath() const {
  return Join(directory(), existing ? *existing : name);
}

int ResolvedPath::At() const {
  return heldFd >= 0 ? heldFd : AT_FDCWD;
}

ResolvedPath::AtPathText ResolvedPath::AtPath() const {
  if (heldFd < 0) return AtPathText{HostPath(), nullptr};
  return AtPathText{{}, existing ? &*existing : &name};
}

std::string_view PathResolver::FirstSpelling(const std::string& parent,
                                             std::string_view name) const {
  const std::optional<std::string_view> named = named_.EntryFor(parent, name);
  // A component spelled in another way than upper case is taken as given.
  if (named && (*named == name || IsUpperCased(name))) return *named;
  return name;
}

std::optional<std::string> PathResolver::ResolveDirectory(const std::string& parent,
                                                          std::string_view name, int& hostErrno,
                                                          Remembered& remembered) {
  // The entry the user named at this place holds while it exists, whatever
  // appears beside it: no stamp of the parent is needed for it.
  const std::string_view first = FirstSpelling(parent, name);
  if (first != name) {
    std::string named = Join(parent, first);
    if (IsHostDirectory(named)) return named;
  }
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
  if (candidates.empty()) candidates = index_.DosFormMatches(parent, name);
  if (const int listErrno = index_.TakeListError(); listErrno != 0) hostErrno = listErrno;
  if (candidates.size() != 1) return std::nullopt;
  // The choice holds as long as the parent keeps the stamp its listing had.
  const std::optional<DirectoryStamp> stamp = index_.ListingStamp(parent);
  if (!stamp) return std::nullopt;
  remembered.inexact.emplace_back(parent, *stamp);
  return Join(parent, candidates.front());
}

std::optional<std::string_view> PathResolver::NameBehindLast(std::string_view dosPath) const {
  // The directory part alone decides the drive and the walk (the current
  // directories do not change during a run), so a path whose last component
  // is a plain name behind the same directory part as the last one parsed
  // needs no taking apart.
  if (!lastParsed_) return std::nullopt;
  const std::string& prefix = lastParsed_->prefix;
  if (dosPath.size() <= prefix.size() || !dosPath.starts_with(prefix)) return std::nullopt;
  const std::string_view last = dosPath.substr(prefix.size());
  if (!IsPlainName(last) || HasSeparator(last)) return std::nullopt;
  return WithoutTrailingDot(last);
}

PathResolver::Parsed PathResolver::Parse(std::string_view dosPath, std::string& relativeTo) {
  if (const std::optional<std::string_view> name = NameBehindLast(dosPath)) {
    Parsed parsed;
    parsed.drive = lastParsed_->drive;
    parsed.mounted = lastParsed_->mounted;
    parsed.sharedKey = &lastParsed_->key;
    parsed.deviceDirectory = lastParsed_->deviceDirectory;
    parsed.last = true;
    parsed.name = *name;
    // The name behind the last separator, less a trailing dot, keeps the
    // part before its first dot, the one a device is named by, as it is.
    parsed.device = DosDeviceNamed(*name);
    parsed.source = dosPath;
    return parsed;
  }
  const std::size_t cut = LastSeparator(dosPath);
  const bool plainLast = cut != std::string_view::npos && cut + 1 < dosPath.size() &&
                         IsPlainName(dosPath.substr(cut + 1));
  const std::string_view prefix = plainLast ? dosPath.substr(0, cut + 1) : std::string_view{};
  Parsed parsed = ParseFully(dosPath, relativeTo);
  parsed.deviceDirectory = HasDeviceDirectory(dosPath);
  parsed.device = DeviceOfPath(dosPath);
  if (plainLast) {
    lastParsed_ = ParsedDirectory{std::string(prefix), parsed.drive,           parsed.mounted,
                                  parsed.key,          parsed.deviceDirectory, nullptr};
    parsed.last = true;
  }
  return parsed;
}

PathResolver::Parsed PathResolver::ParseFully(std::string_view dosPath,
                                              std::string& relativeTo) const {
  Parsed parsed;
  parsed.walkKnown = true;
  parsed.source = dosPath;
  parsed.drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    const char letter = UpperAscii(dosPath.substr(0, 1)).front();
    if (letter < 'A' || letter > 'Z') return parsed;
    parsed.drive = static_cast<std::uint8_t>(letter - 'A');
    dosPath.remove_prefix(2);
  }
  if (!drives_.Mount(parsed.drive)) return parsed;
  parsed.mounted = true;

  std::vector<std::string_view> parts;
  if (dosPath.empty() || !IsSeparator(dosPath.front())) {
    // From the working directory as the host spells it: the upper-cased
    // form 47h reports could stand for a case-sibling of it.
    relativeTo = drives_.HostDirectoryBelow(parsed.drive).value_or("");
    parts = Components(relativeTo);
  }
  for (std::string_view part : Components(dosPath)) parts.push_back(part);

  // "." stays, ".." climbs, never above the drive's mount.
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parsed.walk.empty()) parsed.walk.pop_back();
      continue;
    }
    parsed.walk.push_back(part);
  }
  // A path that ends in a separator names a directory: its last component
  // is empty.
  const bool endsInSeparator = !dosPath.empty() && IsSeparator(dosPath.back());
  if (!parsed.walk.empty() && !endsInSeparator) {
    parsed.name = parsed.walk.back();
    parsed.walk.pop_back();
  }
  parsed.key.push_back(static_cast<char>('A' + parsed.drive));
  for (std::string_view part : parsed.walk) {
    parsed.key.push_back('\\');
    parsed.key += part;
  }
  return parsed;
}

void PathResolver::KeepForLast(const Parsed& parsed, Remembered& remembered) {
  if (parsed.last) lastParsed_->remembered = &remembered;
}

void PathResolver::ForgetRemembered() {
  samePathKept_ = false;
  remembered_.clear();
  if (lastParsed_) lastParsed_->remembered = nullptr;
}

void PathResolver::ForgetRemembered(std::unordered_map<std::string, Remembered>::iterator found) {
  samePathKept_ = false;
  if (lastParsed_ && lastParsed_->remembered == &found->second) lastParsed_->remembered = nullptr;
  remembered_.erase(found);
}

bool PathResolver::Recall(const Parsed& parsed, ResolvedPath& result, const Remembered*& recalled) {
  // A path with the directory part of the last one goes by what that
  // resolved to, without looking its key up.
  Remembered* const last = parsed.last ? lastParsed_->remembered : nullptr;
  const auto found = last != nullptr ? remembered_.end() : remembered_.find(parsed.Key());
  if (last == nullptr && found == remembered_.end()) return false;
  Remembered& kept = last != nullptr ? *last : found->second;
  if (!StillValid(kept, result)) {
    ForgetRemembered(last != nullptr ? remembered_.find(parsed.Key()) : found);
    return false;
  }
  KeepForLast(parsed, kept);
  recalled = &kept;
  return true;
}

bool PathResolver::StillValid(const Remembered& kept, ResolvedPath& result) {
  for (const auto& [directory, stamp] : kept.inexact) {
    const std::optional<DirectoryStamp> now = index_.StepStamp(directory);
    if (!now || *now != stamp) return false;
  }
  // The one check on the common road: the directory's own stamp (what its
  // watch told, else one stat) still shows the directory first reached.
  // Else the path is walked again, and reaches that directory under its
  // path as it is now or is not found.
  const std::optional<DirectoryStamp> now = index_.StepStamp(kept.host);
  if (!now || now->device != kept.identity.device || now->inode != kept.identity.inode) {
    return false;
  }
  result.SetDirectory(kept.host);
  result.stamp = now;
  result.heldFd = kept.held.fd();
  return true;
}

void PathResolver::Settle(const Parsed& parsed, Remembered remembered, ResolvedPath& result) {
  const std::string& key = parsed.Key();
  // Held first and then looked at through the descriptor, so that the
  // identity is that of the directory the calls will act in.
  HeldDirectory held = descriptorsGivenUp_ ? HeldDirectory() : HeldDirectory(remembered.host);
  struct stat info {};
  const bool seen =
      held.fd() >= 0 ? ::fstat(held.fd(), &info) == 0 : ::stat(remembered.host.c_str(), &info) == 0;
  if (!seen || !S_ISDIR(info.st_mode)) {
    result.error = DosError::kPathNotFound;
    return;
  }
  const Identity now{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
  const auto [known, first] = identities_.try_emplace(key, now);
  if (!first && known->second != now) {
    // Another directory stands where the path first led: the first one
    // was renamed, replaced or removed meanwhile.
    result.error = DosError::kPathNotFound;
    return;
  }
  result.stamp = StampFrom(info);
  result.heldFd = held.fd();
  remembered.identity = now;
  remembered.held = std::move(held);
  Remembered& kept = remembered_[key];
  kept = std::move(remembered);
  result.SetDirectory(kept.host);
  KeepForLast(parsed, kept);
}

bool PathResolver::GiveUpDescriptors() {
  descriptorsGivenUp_ = true;
  samePathKept_ = false;
  bool gaveUp = false;
  for (auto& [key, kept] : remembered_) {
    if (kept.held.fd() < 0) continue;
    kept.held = HeldDirectory();
    gaveUp = true;
  }
  return gaveUp;
}

void PathResolver::ResolveWalk(const Parsed& given, ResolvedPath& result) {
  std::string relativeTo;
  Parsed full;
  if (!given.walkKnown) full = ParseFully(given.source, relativeTo);
  const Parsed& parsed = given.walkKnown ? given : full;
  const std::string& mount = *drives_.Mount(parsed.drive);
  if (remembered_.size() >= kRememberedLimit) ForgetRemembered();
  if (parsed.walk.empty()) {
    // A drive mounted on a missing directory, or on a file, has no root.
    Settle(given, Remembered{mount, {}, {}, {}}, result);
    return;
  }

  // Fast road: the whole directory part exists as spelled, with the entries
  // the user named where the components stand for them.
  std::string directory = mount;
  for (std::string_view part : parsed.walk)
    directory = Join(directory, FirstSpelling(directory, part));
  if (IsHostDirectory(directory)) {
    Settle(given, Remembered{directory, {}, {}, {}}, result);
    return;
  }
  Remembered remembered;
  directory = mount;
  for (std::string_view part : parsed.walk) {
    std::optional<std::string> next =
        ResolveDirectory(directory, part, result.hostErrno, remembered);
    if (!next) {
      if (result.hostErrno == 0) result.error = DosError::kPathNotFound;
      return;
    }
    directory = std::move(*next);
  }
  remembered.host = directory;
  Settle(given, std::move(remembered), result);
}

void PathResolver::LookUpVariants(ResolvedPath& result) {
  const DirectoryStamp* known = result.stamp ? &*result.stamp : nullptr;
  std::vector<std::string> variants =
      index_.CaseVariants(result.directory(), result.name, false, known);
  result.hostErrno = index_.TakeListError();
  if (variants.size() == 1) result.existing = variants.front();
  result.ambiguous = variants.size() > 1;
}

void PathResolver::LookUpLast(ResolvedPath& result) {
  // Made in the resolver's own string, whose room stays from call to call.
  std::string& exact = exactPath_;
  exact.assign(result.directory());
  if (exact.empty() || exact.back() != '/') exact.push_back('/');
  exact.append(result.name);
  // A regular file the same operation has just looked at (a search for its
  // exact name) is taken as it was then.
  std::optional<struct stat> entry = index_.TakeStepEntry(exact);
  if (!entry) {
    struct stat info;  // what fstatat tells
    const std::string& from = result.heldFd >= 0 ? result.name : exact;
    if (::fstatat(result.At(), from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        LookUpVariants(result);
      } else {
        result.hostErrno = errno;
      }
      return;
    }
    entry = info;
  }
  result.existing = result.name;
  result.exactEntry = std::move(entry);
}

void PathResolver::LookUpEntry(ResolvedPath& resolved) {
  if (resolved.DirectoryFound() && !resolved.name.empty()) LookUpLast(resolved);
}

void PathResolver::LookUpInIndex(ResolvedPath& resolved) {
  if (!resolved.DirectoryFound() || resolved.name.empty()) return;
  const DirectoryStamp* known = resolved.stamp ? &*resolved.stamp : nullptr;
  const std::vector<std::string> variants =
      index_.CaseVariants(resolved.directory(), resolved.name, false, known);
  resolved.hostErrno = index_.TakeListError();
  if (std::find(variants.begin(), variants.end(), resolved.name) != variants.end()) {
    resolved.existing = resolved.name;
  } else if (variants.size() == 1) {
    resolved.existing = variants.front();
  }
  resolved.ambiguous = !resolved.existing && variants.size() > 1;
}

void PathResolver::LookUpAfterExactMiss(ResolvedPath& resolved) {
  if (resolved.DirectoryFound()) LookUpVariants(resolved);
}

void ResolvedPath::Clear() {
  error = DosError::kNone;
  hostErrno = 0;
  drive = 0;
  directory_ = &NoDirectory();
  name.clear();
  existing.reset();
  ambiguous = false;
  exactEntry.reset();
  stamp.reset();
  heldFd = -1;
  device.reset();
}

ResolvedPath PathResolver::Resolve(std::string_view dosPath, Lookup lookup) {
  ResolvedPath result;
  Resolve(dosPath, lookup, result);
  return result;
}

bool PathResolver::RecallSamePath(std::string_view dosPath, ResolvedPath& result) const {
  if (!samePathKept_ || !index_.InStep() || index_.stepStampsEpoch() != samePath_.stepStampsEpoch ||
      dosPath != samePath_.source) {
    return false;
  }
  result.drive = samePath_.drive;
  result.SetDirectory(samePath_.kept->host);
  result.name.assign(dosPath.substr(samePath_.nameAt, samePath_.nameLength));
  result.stamp = samePath_.stamp;
  result.heldFd = samePath_.kept->held.fd();
  result.device = samePath_.device;
  return true;
}

void PathResolver::KeepSamePath(std::string_view dosPath, std::string_view name,
                                const Remembered& kept, const ResolvedPath& result) {
  samePathKept_ = index_.InStep();
  if (!samePathKept_) return;
  samePath_.source.assign(dosPath);
  samePath_.stepStampsEpoch = index_.stepStampsEpoch();
  samePath_.drive = result.drive;
  samePath_.kept = &kept;
  samePath_.nameAt = static_cast<std::size_t>(name.data() - dosPath.data());
  samePath_.nameLength = name.size();
  samePath_.stamp = result.stamp;
  samePath_.device = result.device;
}

void PathResolver::Resolve(std::string_view dosPath, Lookup lookup, ResolvedPath& result) {
  result.Clear();
  if (!RecallSamePath(dosPath, result) && !ResolveDirectoryPart(dosPath, result)) return;
  if (lookup == Lookup::kEntry) LookUpEntry(result);
}

bool PathResolver::RecallBehindLast(std::string_view dosPath, ResolvedPath& result) {
  // What the directory part of the last path parsed resolved to, while it is
  // remembered: that path was of a mounted drive, with no device on the way.
  if (!lastParsed_ || lastParsed_->remembered == nullptr) return false;
  const std::optional<std::string_view> name = NameBehindLast(dosPath);
  if (!name) return false;
  result.drive = lastParsed_->drive;
  result.device = DosDeviceNamed(*name);
  result.name = *name;
  Remembered& kept = *lastParsed_->remembered;
  if (!StillValid(kept, result)) {
    // Walked again below, as a path whose memory no longer holds.
    ForgetRemembered(remembered_.find(lastParsed_->key));
    return false;
  }
  KeepSamePath(dosPath, *name, kept, result);
  return true;
}

bool PathResolver::ResolveDirectoryPart(std::string_view dosPath, ResolvedPath& result) {
  samePathKept_ = false;
  if (RecallBehindLast(dosPath, result)) return true;
  std::string relativeTo;
  const Parsed parsed = Parse(dosPath, relativeTo);
  result.drive = parsed.drive;
  result.device = parsed.device;
  // No directory is named like a device: DOS takes the name for the device.
  if (parsed.deviceDirectory) {
    result.drive = 0;
    result.error = DosError::kPathNotFound;
    return false;
  }
  if (!parsed.mounted) {
    result.error = DosError::kPathNotFound;
    return false;
  }
  result.name = parsed.name;
  const Remembered* recalled = nullptr;
  if (Recall(parsed, result, recalled)) {
    // A path parsed as behind the last directory part ends in its last
    // component, which is then a part of `dosPath`.
    if (parsed.last) KeepSamePath(dosPath, parsed.name, *recalled, result);
    return true;
  }
  ResolveWalk(parsed, result);
  return result.DirectoryFound();
}

}  // namespace morvalen::machine
