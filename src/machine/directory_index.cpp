/*
 * Answers name lookups in host directories from listings kept in memory. The lookups go through
 * Current, which compares the directory's present stamp with the listing's and scans the host only
 * when they differ. Between the start of a step and its outermost EndStep, stamps already taken
 * are reused, so repeated lookups cost no further stat. NoteCreated and NoteRemoved must therefore
 * follow the host change itself: they drop the step's stamp, take a fresh one and correct the
 * listing without a scan.
 */
#include "machine/directory_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "machine/dos_names.h"

namespace morvalen::machine {

// stat follows links, so a link to a directory gets the stamp of its target. A path that is
// missing or is no directory gives none.
std::optional<DirectoryIndex::Stamp> DirectoryIndex::StampOf(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
               static_cast<std::int64_t>(info.st_mtim.tv_sec),
               static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Steps nest: only when the depth is back at 0 are the kept stamps dropped. An extra call at depth
// 0 does not take the depth below it.
void DirectoryIndex::EndStep() {
  if (stepDepth_ > 0) --stepDepth_;
  if (stepDepth_ == 0) ForgetStepStamps();
}

// There is one slot, so a newer file replaces the one kept before.
void DirectoryIndex::KeepStepEntry(const std::string& hostPath, const struct stat& info) {
  if (stepDepth_ == 0 || !S_ISREG(info.st_mode)) return;
  stepEntry_.emplace(hostPath, info);
}

// Good for one use: the slot is emptied even when it held another path, so a stat result cannot be
// taken twice.
std::optional<struct stat> DirectoryIndex::TakeStepEntry(const std::string& hostPath) {
  std::optional<struct stat> taken;
  if (stepEntry_ && stepEntry_->first == hostPath) taken = stepEntry_->second;
  stepEntry_.reset();
  return taken;
}

// The kept entry goes whatever directory it lies in; only the stamps are picked by name.
void DirectoryIndex::ForgetStepStamp(const std::string& directory) {
  stepEntry_.reset();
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

// Only a successful stat is kept for the step. A directory that was missing is asked for again at
// the next call.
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
    // 'a' (97) becomes 65, the value of 'A', so "foo" and "FOO" share a hash. Bytes outside a-z go
    // in unchanged.
    const auto byte = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    hash = (hash ^ byte) * 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

// The index is the position the entry is about to take, so both maps must be filled before the
// push, which also moves the name away.
void DirectoryIndex::AddEntry(Listing& listing, Entry entry) {
  const auto index = static_cast<std::uint32_t>(listing.entries.size());
  listing.byUpper.emplace(UpperHash(entry.name), index);
  if (listing.dosFormsMade) {
    const std::string form = HostNameDosForm(entry.name);
    if (!form.empty()) listing.byDosForm[form].push_back(index);
  }
  listing.entries.push_back(std::move(entry));
}

// Different names can share a hash, so each candidate is compared by name as well.
std::vector<std::uint32_t> DirectoryIndex::SameIgnoringCase(const Listing& listing,
                                                            std::string_view name) {
  std::vector<std::uint32_t> indexes;
  const auto [first, last] = listing.byUpper.equal_range(UpperHash(name));
  for (auto it = first; it != last; ++it) {
    const Entry& entry = listing.entries[it->second];
    if (!entry.removed && EqualIgnoringCase(entry.name, name)) indexes.push_back(it->second);
  }
  // The map gives equal keys in no useful order; sorting the positions restores the listing's
  // order.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// A caller that already holds the directory's stamp passes it as `known` and saves the stat. The
// pointer returned is into listings_ and ends with that listing's removal.
DirectoryIndex::Listing* DirectoryIndex::Current(const std::string& directory, const Stamp* known) {
  const std::optional<Stamp> stamp =
      known != nullptr ? std::optional<Stamp>(*known) : StepStamp(directory);
  if (!stamp) {
    listings_.erase(directory);
    return nullptr;
  }
  auto found = listings_.find(directory);
  if (found != listings_.end() && found->second.stamp == *stamp) return &found->second;

  struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) {
    // Only a shortage is worth telling; a directory gone is "not found".
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) listErrno_ = errno;
    // An older listing stays in the map with its old stamp, which does not match, so the next call
    // tries the read again.
    return nullptr;
  }
  ++scans_;
  Listing listing;
  // This stamp was taken before the read. If the directory's time moves during the scan, a later
  // stat differs and the directory is read again.
  listing.stamp = *stamp;
  if (found != listings_.end()) {
    // About as many names as the last time.
    listing.entries.reserve(found->second.entries.size());
    listing.byUpper.reserve(found->second.entries.size());
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    // Links and types the file system does not report stay kUnknown; IsDirectory settles them with
    // a stat when asked.
    EntryKind kind = EntryKind::kUnknown;
    if (item->d_type == DT_DIR) kind = EntryKind::kDirectory;
    if (item->d_type == DT_REG) kind = EntryKind::kOther;
    AddEntry(listing, Entry{std::string(name), kind, false});
  }
  auto& stored = listings_[directory];
  stored = std::move(listing);
  return &stored;
}

// The answer is stored in the entry, so the stat is made once per listing. A link to a directory
// counts as one, and a failed stat is stored as kOther.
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
  if (!listing) return names;
  // The case match comes first, so only entries that pass it can cost a stat.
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
  if (!listing) return names;
  if (!listing->dosFormsMade) {
    // The forms are worked out at the first such lookup; from then on AddEntry keeps the map up to
    // date.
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
    // Removed entries keep their positions in byDosForm, so they are filtered here.
    if (!entry.removed && IsDirectory(directory, entry)) names.push_back(entry.name);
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

// Makes no host call: this is the stamp from the last scan or own change, which the directory may
// have moved past.
std::optional<DirectoryStamp> DirectoryIndex::ListingStamp(const std::string& directory) const {
  const auto found = listings_.find(directory);
  if (found == listings_.end()) return std::nullopt;
  return found->second.stamp;
}

// With no listing there is nothing to restamp, and the next lookup takes the stamp itself.
DirectoryIndex::Listing* DirectoryIndex::RestampAfterOwnChange(const std::string& directory) {
  ForgetStepStamp(directory);
  auto found = listings_.find(directory);
  if (found == listings_.end()) return nullptr;
  const std::optional<Stamp> stamp = StampOf(directory);
  if (!stamp) {
    listings_.erase(found);
    return nullptr;
  }
  KeepStepStamp(directory, *stamp);
  found->second.stamp = *stamp;
  return &found->second;
}

void DirectoryIndex::NoteCreated(const std::string& directory, const std::string& name) {
  Listing* const listing = RestampAfterOwnChange(directory);
  if (listing == nullptr) return;
  // An exact name already listed is not added twice; one differing only in case gets its own
  // entry.
  for (std::uint32_t index : SameIgnoringCase(*listing, name)) {
    if (listing->entries[index].name == name) return;
  }
  AddEntry(*listing, Entry{name, EntryKind::kOther, false});
}

void DirectoryIndex::NoteRemoved(const std::string& directory, const std::string& name) {
  Listing* const found = RestampAfterOwnChange(directory);
  if (found == nullptr) return;
  Listing& listing = *found;
  const auto [first, last] = listing.byUpper.equal_range(UpperHash(name));
  for (auto it = first; it != last;) {
    Entry& entry = listing.entries[it->second];
    if (entry.name == name) {
      // The entry is marked, not erased, because the maps hold positions. With A at 0 and B at 1,
      // removing A and creating it again leaves 0 marked and puts the new A at 2.
      entry.removed = true;
      it = listing.byUpper.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace morvalen::machine
