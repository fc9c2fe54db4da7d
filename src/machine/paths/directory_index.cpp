// DirectoryIndex: the stamps of directories, the watch that keeps them and
// the listings up to date, and the stamps kept for one operation.
#include "machine/paths/directory_index.h"

#include <sys/stat.h>

#include <algorithm>

namespace morvalen::machine {

DirectoryStamp StampFrom(const struct stat& info) {
  return DirectoryStamp{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec), 0};
}

DirectoryIndex::DirectoryIndex(ChangeNotice notice, WatchOpening opening)
    : watch_(notice == ChangeNotice::kWatch, opening) {}

DirectoryIndex::Known& DirectoryIndex::LookUp(const std::string& directory) {
  const auto watched = watched_.find(directory);
  const auto listed = listings_.find(directory);
  looked_.watched = watched == watched_.end() ? nullptr : &*watched;
  looked_.listing = listed == listings_.end() ? nullptr : &listed->second;
  lookedPath_.assign(directory);
  lookedLayout_ = layout_;
  return looked_;
}

std::optional<DirectoryIndex::Stamp> DirectoryIndex::StampOf(const std::string& directory) {
  Refresh();
  if (const WatchedEntry* const found = Look(directory).watched) {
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
  AddWatched(directory, added);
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
    AddWatched(ancestor, Watched{*watch, 0, 0, 1});
    if (cut == 0) return;
    cut = directory.rfind('/', cut - 1);
  }
}

void DirectoryIndex::AddWatched(const std::string& directory, const Watched& watched) {
  watchedByNumber_.emplace(watched.watch, &*watched_.emplace(directory, watched).first);
  longestWatched_ = std::max(longestWatched_, directory.size());
  LayoutChanged();
}

void DirectoryIndex::ForgetBelow(const std::string& path) {
  // Every watched directory at `path` or below it is another directory now.
  // A path longer than every watched one has none at or below it.
  if (path.size() > longestWatched_) return;
  std::vector<std::string> gone;
  for (const auto& [directory, w] : watched_) {
    if (directory == path || (directory.size() > path.size() && directory.starts_with(path) &&
                              (path == "/" || directory[path.size()] == '/'))) {
      gone.push_back(directory);
    }
  }
  if (!gone.empty()) LayoutChanged();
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

void DirectoryIndex::TakeReports() {
  refreshedInStep_ = stepDepth_ > 0;
  watch_.Drain([this](int watch, WatchEvent event, std::string_view name, bool isDirectory) {
    WatchReported(watch, event, name, isDirectory);
  });
}

void DirectoryIndex::ForgetWatches() {
  LayoutChanged();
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
    LayoutChanged();
    for (const auto& [directory, w] : watched_) listings_.erase(directory);
    watched_.clear();
    watchedByNumber_.clear();
    ForgetStepStamps();
    gaveUp = true;
  }
  // A watch not yet made is not made from here on either.
  watch_.Close();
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
  WatchedEntry* const reported = WatchedNumbered(watch);
  if (reported == nullptr) return;
  WatchedEntry& entry = *reported;
  if (event == WatchEvent::kGone) {
    ForgetBelow(std::string(entry.first));
    return;
  }
  // Only entries below this directory are forgotten here, so the entry
  // stays where it is.
  const std::string& directory = entry.first;
  const std::string_view parent =
      directory == "/" ? std::string_view() : std::string_view(directory);
  // A path longer than every watched one has none at or below it (as
  // ForgetBelow would find): the path of a file removed from a watched
  // directory mostly is, and is then not made.
  if ((isDirectory || event == WatchEvent::kEntryRemoved) &&
      parent.size() + 1 + name.size() <= longestWatched_) {
    // Made in the index's own string, whose room stays from event to event.
    std::string& below = belowPath_;
    below.assign(parent);
    below += '/';
    below += name;
    ForgetBelow(below);
  }
  Watched& w = entry.second;
  ++w.changes;
  ForgetStepStamp(directory);
  Listing* const listed = LookWatched(entry).listing;
  if (listed == nullptr) return;
  Listing& listing = *listed;
  if (!TakeOwnChange(listing, name)) {
    if (event == WatchEvent::kEntryAdded) {
      AddName(listing, name, isDirectory ? EntryKind::kDirectory : EntryKind::kOther);
    } else {
      RemoveName(listing, name);
    }
  }
  listing.stamp = Stamp{w.device, w.inode, 0, 0, w.changes};
}

void DirectoryIndex::KeepStepEntry(std::string& hostPath, const struct stat& info) {
  if (stepDepth_ == 0 || !S_ISREG(info.st_mode)) return;
  stepEntryPath_.swap(hostPath);
  stepEntry_ = info;
  stepEntryKept_ = true;
}

std::optional<struct stat> DirectoryIndex::TakeStepEntry(const std::string& hostPath) {
  if (!std::exchange(stepEntryKept_, false) || stepEntryPath_ != hostPath) return std::nullopt;
  return stepEntry_;
}

void DirectoryIndex::DropStepStamp(const std::string& directory) {
  // A directory is kept at most once: its place goes to the last one kept.
  for (std::size_t at = 0; at < stepStampsKept_; ++at) {
    if (stepStamps_[at].first != directory) continue;
    --stepStampsKept_;
    if (at != stepStampsKept_) std::swap(stepStamps_[at], stepStamps_[stepStampsKept_]);
    return;
  }
}

void DirectoryIndex::KeepStepStamp(const std::string& directory, const Stamp& stamp) {
  if (stepDepth_ == 0) return;
  if (stepStampsKept_ == stepStamps_.size()) stepStamps_.emplace_back();
  auto& [name, kept] = stepStamps_[stepStampsKept_++];
  name.assign(directory);
  kept = stamp;
}

std::optional<DirectoryStamp> DirectoryIndex::StepStamp(const std::string& directory) {
  if (stepDepth_ > 0) {
    for (std::size_t at = 0; at < stepStampsKept_; ++at) {
      if (stepStamps_[at].first == directory) return stepStamps_[at].second;
    }
  }
  // StampOf only drops stamps kept for the step: `directory` still has none.
  const std::optional<Stamp> stamp = StampOf(directory);
  // A stamp from the watch needs no keeping: it is the count of changes
  // reported, which only a Refresh moves on, and a step refreshes once, at
  // its first answer, unless its stamps are all dropped. The reports that
  // Refresh takes in drop the step's stamp of the directory they are about
  // (and so move stepStampsEpoch on), as keeping it would have needed.
  if (stamp && !stamp->FromWatch()) KeepStepStamp(directory, *stamp);
  return stamp;
}

}  // namespace morvalen::machine
