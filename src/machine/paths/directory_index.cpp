#include "machine/paths/directory_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "machine/paths/dos_names.h"

namespace morvalen::machine {

namespace {

// A directory with more entries than this is never read whole to look up a
// file name: the case variants of the name are probed instead.
constexpr std::size_t kListingLimit = kLargeDirectoryEntries;

}  // namespace

DirectoryStamp StampFrom(const struct stat& info) {
  return DirectoryStamp{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec), 0};
}

DirectoryIndex::DirectoryIndex(ChangeNotice notice) : watch_(notice == ChangeNotice::kWatch) {}

std::optional<DirectoryIndex::Stamp> DirectoryIndex::StampOf(const std::string& directory) {
  Refresh();
  if (const auto found = watched_.find(directory); found != watched_.end()) {
    const Watched& w = found->second;
    return Stamp{w.device, w.inode, 0, 0, w.changes};
  }
  // The watch comes first, so that no change after the stat goes unseen.
  const std::optional<int> watch = watch_.Watch(directory);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (watch) watch_.Unwatch(*watch);
    return std::nullopt;
  }
  if (!watch) return StampFrom(info);
  if (const auto other = watchedByNumber_.find(*watch); other != watchedByNumber_.end()) {
    // The same directory under another path: each path keeps its own watch
    // entry only once; this one is stamped instead.
    return StampFrom(info);
  }
  const Watched added{*watch, static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino), 1};
  watched_.emplace(directory, added);
  watchedByNumber_.emplace(*watch, directory);
  WatchAncestors(directory);
  return Stamp{added.device, added.inode, 0, 0, added.changes};
}

void DirectoryIndex::WatchAncestors(const std::string& directory) {
  // A directory's path holds only while no directory above it is moved or
  // removed: those are watched too, for the names on the path.
  std::size_t cut = directory.rfind('/');
  while (cut != std::string::npos) {
    const std::string ancestor = cut == 0 ? std::string("/") : directory.substr(0, cut);
    if (watched_.contains(ancestor)) return;
    const std::optional<int> watch = watch_.Watch(ancestor);
    if (!watch || watchedByNumber_.contains(*watch)) return;
    watched_.emplace(ancestor, Watched{*watch, 0, 0, 1});
    watchedByNumber_.emplace(*watch, ancestor);
    if (cut == 0) return;
    cut = directory.rfind('/', cut - 1);
  }
}

void DirectoryIndex::ForgetBelow(const std::string& path) {
  // Every watched directory at `path` or below it is another directory now.
  std::vector<std::string> gone;
  for (const auto& [directory, w] : watched_) {
    if (directory == path || (directory.size() > path.size() && directory.starts_with(path) &&
                              (path == "/" || directory[path.size()] == '/'))) {
      gone.push_back(directory);
    }
  }
  for (const std::string& directory : gone) {
    const Watched w = watched_.at(directory);
    watch_.Unwatch(w.watch);
    watchedByNumber_.erase(w.watch);
    watched_.erase(directory);
    listings_.erase(directory);
    large_.erase(directory);
    ForgetStepStamp(directory);
  }
}

void DirectoryIndex::Refresh() {
  if (stepDepth_ > 0 && refreshedInStep_) return;
  refreshedInStep_ = stepDepth_ > 0;
  watch_.Drain([this](int watch, WatchEvent event, std::string_view name, bool isDirectory) {
    WatchReported(watch, event, name, isDirectory);
  });
}

void DirectoryIndex::ForgetWatches() {
  for (const auto& [directory, w] : watched_) {
    watch_.Unwatch(w.watch);
    listings_.erase(directory);
  }
  watched_.clear();
  watchedByNumber_.clear();
  ForgetStepStamps();
}

void DirectoryIndex::CloseWatchAfterExit() noexcept {
  for (const auto& [directory, w] : watched_) watch_.Unwatch(w.watch);
  watch_.CloseAfterExit();
}

bool DirectoryIndex::GiveUpDescriptors() {
  descriptorsGivenUp_ = true;
  bool gaveUp = false;
  if (watch_.available()) {
    // Closing the descriptor ends every watch: what they told is dropped
    // with them, and stamps serve from here on.
    for (const auto& [directory, w] : watched_) listings_.erase(directory);
    watched_.clear();
    watchedByNumber_.clear();
    ForgetStepStamps();
    watch_.Close();
    gaveUp = true;
  }
  for (auto& [directory, large] : large_) {
    if (large.held.fd() < 0) continue;
    large.held = HeldDirectory();
    gaveUp = true;
  }
  return gaveUp;
}

void DirectoryIndex::WatchReported(int watch, WatchEvent event, std::string_view name,
                                   bool isDirectory) {
  if (event == WatchEvent::kOverflow) {
    // Some change went unreported: start again from the host.
    ForgetWatches();
    large_.clear();
    return;
  }
  const auto number = watchedByNumber_.find(watch);
  if (number == watchedByNumber_.end()) return;
  if (event == WatchEvent::kGone) {
    ForgetBelow(std::string(number->second));
    return;
  }
  // Only entries below this directory are forgotten here, so the name
  // stays where it is.
  const std::string& directory = number->second;
  if (isDirectory || event == WatchEvent::kEntryRemoved) {
    std::string below = directory == "/" ? std::string() : directory;
    below += '/';
    below += name;
    ForgetBelow(below);
  }
  Watched& w = watched_.at(directory);
  ++w.changes;
  ForgetStepStamp(directory);
  const auto listed = listings_.find(directory);
  if (listed == listings_.end()) return;
  Listing& listing = listed->second;
  if (event == WatchEvent::kEntryAdded) {
    AddName(listing, name, isDirectory ? EntryKind::kDirectory : EntryKind::kOther);
  } else {
    RemoveName(listing, name);
  }
  listing.stamp = Stamp{w.device, w.inode, 0, 0, w.changes};
}

void DirectoryIndex::EndStep() {
  if (stepDepth_ > 0) --stepDepth_;
  if (stepDepth_ == 0) ForgetStepStamps();
}

void DirectoryIndex::KeepStepEntry(const std::string& hostPath, const struct stat& info) {
  if (stepDepth_ == 0 || !S_ISREG(info.st_mode)) return;
  stepEntry_.emplace(hostPath, info);
}

std::optional<struct stat> DirectoryIndex::TakeStepEntry(const std::string& hostPath) {
  std::optional<struct stat> taken;
  if (stepEntry_ && stepEntry_->first == hostPath) taken = stepEntry_->second;
  stepEntry_.reset();
  return taken;
}

void DirectoryIndex::ForgetStepStamp(const std::string& directory) {
  stepEntry_.reset();
  if (stepProbe_ && stepProbe_->directory == directory) stepProbe_.reset();
  std::erase_if(stepStamps_, [&directory](const auto& kept) { return kept.first == directory; });
}

void DirectoryIndex::KeepStepStamp(const std::string& directory, const Stamp& stamp) {
  if (stepDepth_ == 0) return;
  for (auto& [name, kept] : stepStamps_) {
    if (name == directory) {
      kept = stamp;
      return;
    }
  }
  stepStamps_.emplace_back(directory, stamp);
}

std::optional<DirectoryStamp> DirectoryIndex::StepStamp(const std::string& directory) {
  if (stepDepth_ > 0) {
    for (const auto& [name, kept] : stepStamps_) {
      if (name == directory) return kept;
    }
  }
  const std::optional<Stamp> stamp = StampOf(directory);
  if (stamp) KeepStepStamp(directory, *stamp);
  return stamp;
}

namespace {

// FNV-1a over the name with a-z taken as A-Z.
std::uint64_t UpperHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    hash = (hash ^ byte) * 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

void DirectoryIndex::AddEntry(Listing& listing, Entry entry) {
  const auto index = static_cast<std::uint32_t>(listing.entries.size());
  listing.byUpper.emplace(UpperHash(entry.name), index);
  if (listing.dosFormsMade) {
    const std::string form = HostNameDosForm(entry.name);
    if (!form.empty()) listing.byDosForm[form].push_back(index);
  }
  listing.entries.push_back(std::move(entry));
}

void DirectoryIndex::AddName(Listing& listing, std::string_view name, EntryKind kind) {
  // A name already listed is not listed twice (the machine's own create is
  // noted at once and reported by the watch again).
  const auto [first, last] = listing.byUpper.equal_range(UpperHash(name));
  for (auto it = first; it != last; ++it) {
    const Entry& entry = listing.entries[it->second];
    if (!entry.removed && entry.name == name) return;
  }
  // Only a name with a DOS form can stand for a DOS path component.
  if (HostNameDosForm(name).empty()) return;
  AddEntry(listing, Entry{std::string(name), kind, false});
}

void DirectoryIndex::RemoveName(Listing& listing, std::string_view name) {
  const auto [first, last] = listing.byUpper.equal_range(UpperHash(name));
  for (auto it = first; it != last;) {
    Entry& entry = listing.entries[it->second];
    if (entry.name == name) {
      entry.removed = true;
      it = listing.byUpper.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::uint32_t> DirectoryIndex::SameIgnoringCase(const Listing& listing,
                                                            std::string_view name) {
  std::vector<std::uint32_t> indexes;
  const auto [first, last] = listing.byUpper.equal_range(UpperHash(name));
  for (auto it = first; it != last; ++it) {
    const Entry& entry = listing.entries[it->second];
    if (!entry.removed && EqualIgnoringCase(entry.name, name)) indexes.push_back(it->second);
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

DirectoryIndex::Listing* DirectoryIndex::Current(const std::string& directory, const Stamp* known) {
  Refresh();
  const std::optional<Stamp> stamp =
      known != nullptr ? std::optional<Stamp>(*known) : StepStamp(directory);
  if (!stamp) {
    listings_.erase(directory);
    return nullptr;
  }
  auto found = listings_.find(directory);
  if (found != listings_.end() && found->second.stamp == *stamp) return &found->second;
  // A directory found too large to list stays so while it is the same
  // directory: its names are probed, which gives the same answers whatever
  // its size, and listing it again to learn that it is still large would
  // cost the scan that probing saves.
  if (const auto large = large_.find(directory); large != large_.end() &&
                                                 large->second.stamp.device == stamp->device &&
                                                 large->second.stamp.inode == stamp->inode) {
    return nullptr;
  }
  std::optional<Listing> listing = ReadListing(directory, *stamp);
  if (!listing) {
    listings_.erase(directory);
    return nullptr;
  }
  auto& stored = listings_[directory];
  stored = std::move(*listing);
  return &stored;
}

std::optional<DirectoryIndex::Listing> DirectoryIndex::ReadListing(const std::string& directory,
                                                                   const Stamp& stamp) {
  struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) {
    // Only a shortage is worth telling; a directory gone is "not found".
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) NoteListError(errno, directory);
    return std::nullopt;
  }
  // The size of a directory grows with its entries on most file systems: a
  // size of kLargeDirectorySize or more marks it as large before a single
  // entry is read. A size that tells nothing (0, or the same size whatever
  // the entries) leaves the count to the reading below.
  struct stat info {};
  if (::fstat(::dirfd(dir.get()), &info) == 0 && info.st_size >= kLargeDirectorySize) {
    large_[directory] = Large{stamp, HeldDirectory(directory)};
    return std::nullopt;
  }
  ++scans_;
  Listing listing;
  listing.stamp = stamp;
  std::size_t seen = 0;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (++seen > kListingLimit) {
      large_[directory] =
          Large{stamp, descriptorsGivenUp_ ? HeldDirectory() : HeldDirectory(directory)};
      return std::nullopt;
    }
    EntryKind kind = EntryKind::kUnknown;
    if (item->d_type == DT_DIR) kind = EntryKind::kDirectory;
    if (item->d_type == DT_REG) kind = EntryKind::kOther;
    AddName(listing, name, kind);
  }
  large_.erase(directory);  // no longer too large to list
  return listing;
}

std::vector<std::string> DirectoryIndex::ProbeVariants(const std::string& directory,
                                                       std::string_view name,
                                                       bool directoriesOnly) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  std::vector<std::string> names;
  // Every spelling of the name by case: one probe each (an 8.3 name has at
  // most 11 letters).
  if (letters.size() > 11) return names;
  // From the directory's descriptor, so that a probe looks up one name
  // rather than the whole path.
  const auto large = large_.find(directory);
  const bool held = large != large_.end() && large->second.held.fd() >= 0;
  const std::string prefix = held ? std::string() : directory + "/";
  const int from = held ? large->second.held.fd() : AT_FDCWD;
  std::string variant(name);
  const std::size_t count = std::size_t{1} << letters.size();
  for (std::size_t bits = 0; bits < count; ++bits) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      char& c = variant[letters[k]];
      const bool upper = ((bits >> k) & 1U) != 0;
      c = upper ? static_cast<char>(c & ~0x20) : static_cast<char>(c | 0x20);
    }
    struct stat info {};
    const std::string path = prefix + variant;
    const int found =
        ::fstatat(from, path.c_str(), &info, directoriesOnly ? 0 : AT_SYMLINK_NOFOLLOW);
    if (found != 0) continue;
    if (directoriesOnly && !S_ISDIR(info.st_mode)) continue;
    names.push_back(variant);
  }
  return names;
}

std::vector<std::string> DirectoryIndex::StepProbe(const std::string& directory,
                                                   std::string_view name, bool directoriesOnly) {
  // The open that misses and the create that follows in one step ask about
  // the same name: the second is answered from the first's probes.
  if (stepProbe_ && stepProbe_->directory == directory && stepProbe_->name == name &&
      stepProbe_->directoriesOnly == directoriesOnly) {
    return stepProbe_->found;
  }
  std::vector<std::string> found = ProbeVariants(directory, name, directoriesOnly);
  if (stepDepth_ > 0) {
    stepProbe_ = StepProbed{directory, std::string(name), directoriesOnly, found};
  }
  return found;
}

bool DirectoryIndex::IsDirectory(const std::string& directory, Entry& entry) {
  if (entry.kind == EntryKind::kUnknown) {
    struct stat info {};
    const std::string path = directory + "/" + entry.name;
    entry.kind = (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ? EntryKind::kDirectory
                                                                             : EntryKind::kOther;
  }
  return entry.kind == EntryKind::kDirectory;
}

std::vector<std::string> DirectoryIndex::CaseVariants(const std::string& directory,
                                                      std::string_view name, bool directoriesOnly,
                                                      const DirectoryStamp* known) {
  std::vector<std::string> names;
  Listing* listing = Current(directory, known);
  if (!listing) {
    if (large_.contains(directory)) return StepProbe(directory, name, directoriesOnly);
    return names;
  }
  for (std::uint32_t index : SameIgnoringCase(*listing, name)) {
    Entry& entry = listing->entries[index];
    if (directoriesOnly && !IsDirectory(directory, entry)) continue;
    names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> DirectoryIndex::DosFormMatches(const std::string& directory,
                                                        std::string_view dosName) {
  std::vector<std::string> names;
  Listing* listing = Current(directory);
  if (!listing) {
    if (large_.contains(directory)) return ScanForDosForm(directory, dosName);
    return names;
  }
  if (!listing->dosFormsMade) {
    listing->dosFormsMade = true;
    for (std::size_t index = 0; index < listing->entries.size(); ++index) {
      const std::string form = HostNameDosForm(listing->entries[index].name);
      if (!form.empty()) listing->byDosForm[form].push_back(index);
    }
  }
  const auto found = listing->byDosForm.find(std::string(dosName));
  if (found == listing->byDosForm.end()) return names;
  for (std::size_t index : found->second) {
    Entry& entry = listing->entries[index];
    if (!entry.removed && IsDirectory(directory, entry)) names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> DirectoryIndex::ScanForDosForm(const std::string& directory,
                                                        std::string_view dosName) {
  std::vector<std::string> names;
  struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) NoteListError(errno, directory);
    return names;
  }
  ++scans_;
  while (const dirent* item = ::readdir(dir.get())) {
    if (HostNameDosForm(item->d_name) != dosName) continue;
    Entry entry{item->d_name, item->d_type == DT_DIR ? EntryKind::kDirectory : EntryKind::kUnknown,
                false};
    if (IsDirectory(directory, entry)) names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> DirectoryIndex::Names(const std::string& directory) {
  std::vector<std::string> names;
  Listing* listing = Current(directory);
  if (!listing) return names;
  names.reserve(listing->entries.size());
  for (const Entry& entry : listing->entries) {
    if (!entry.removed) names.push_back(entry.name);
  }
  return names;
}

std::optional<DirectoryStamp> DirectoryIndex::ListingStamp(const std::string& directory) const {
  const auto found = listings_.find(directory);
  if (found == listings_.end()) return std::nullopt;
  return found->second.stamp;
}

DirectoryIndex::Listing* DirectoryIndex::ListingAfterOwnChange(const std::string& directory) {
  ForgetStepStamp(directory);
  auto found = listings_.find(directory);
  if (found == listings_.end()) return nullptr;
  if (!watched_.contains(directory)) {
    listings_.erase(found);
    return nullptr;
  }
  return &found->second;
}

void DirectoryIndex::NoteCreated(const std::string& directory, const std::string& name) {
  if (Listing* const listing = ListingAfterOwnChange(directory)) {
    AddName(*listing, name, EntryKind::kOther);
  }
}

void DirectoryIndex::NoteRemoved(const std::string& directory, const std::string& name) {
  if (Listing* const listing = ListingAfterOwnChange(directory)) RemoveName(*listing, name);
}

}  // namespace morvalen::machine
