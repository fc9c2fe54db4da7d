// DirectoryIndex: the remembered listings of directories, the names found
// in them by case or by DOS form, and the machine's own changes to them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "machine/paths/directory_index.h"
#include "machine/paths/dos_names.h"

namespace morvalen::machine {

namespace {

// A directory with more entries than this is never read whole to look up a
// file name: the case variants of the name are probed instead.
constexpr std::size_t kListingLimit = kLargeDirectoryEntries;

// The entries a listing makes room for beyond those read: as many as a run
// holds files open.
constexpr std::size_t kOwnFilesRoom = 256;

}  // namespace

void DirectoryIndex::AddEntry(Listing& listing, Entry entry, std::uint64_t upperHash) {
  const auto index = static_cast<std::uint32_t>(listing.entries.size());
  listing.byUpper.Insert(upperHash, index);
  if (listing.dosFormsMade) {
    const std::string form = HostNameDosForm(entry.name);
    if (!form.empty()) listing.byDosForm[form].push_back(index);
  }
  listing.entries.push_back(std::move(entry));
  ++listing.added;
}

void DirectoryIndex::AddName(Listing& listing, std::string_view name, EntryKind kind) {
  // A name already listed is not listed twice (the machine's own create is
  // noted at once and reported by the watch again).
  const std::uint64_t hash = UpperNameHash(name);
  bool listed = false;
  listing.byUpper.ForEach(hash, [&](std::uint32_t index) {
    const Entry& entry = listing.entries[index];
    listed = listed || (!entry.removed && entry.name == name);
  });
  if (listed) return;
  // Only a name with a DOS form can stand for a DOS path component.
  if (!HasDosForm(name)) return;
  AddEntry(listing, Entry{std::string(name), kind, false}, hash);
}

void DirectoryIndex::RemoveName(Listing& listing, std::string_view name) {
  listing.byUpper.EraseIf(UpperNameHash(name), [&](std::uint32_t index) {
    Entry& entry = listing.entries[index];
    if (entry.name != name) return false;
    entry.removed = true;
    return true;
  });
}

void DirectoryIndex::SameIgnoringCase(const Listing& listing, std::string_view name,
                                      std::vector<std::uint32_t>& indexes) {
  indexes.clear();
  listing.byUpper.ForEach(UpperNameHash(name), [&](std::uint32_t index) {
    const Entry& entry = listing.entries[index];
    if (!entry.removed && EqualIgnoringCase(entry.name, name)) indexes.push_back(index);
  });
  std::sort(indexes.begin(), indexes.end());
}

DirectoryIndex::Listing* DirectoryIndex::Current(const std::string& directory, const Stamp* known) {
  Refresh();
  std::optional<Stamp> taken;
  if (known == nullptr) {
    taken = StepStamp(directory);
    if (!taken) {
      EraseListing(directory);
      return nullptr;
    }
    known = &*taken;
  }
  Listing* const found = Look(directory).listing;
  if (found != nullptr && found->stamp == *known) return found;
  return ListingAnew(directory, *known, found);
}

DirectoryIndex::Listing* DirectoryIndex::ListingAnew(const std::string& directory,
                                                     const Stamp& stamp, Listing* found) {
  // A directory found too large to list stays so while it is the same
  // directory: its names are probed, which gives the same answers whatever
  // its size, and listing it again to learn that it is still large would
  // cost the scan that probing saves.
  if (const auto large = large_.find(directory); large != large_.end() &&
                                                 large->second.stamp.device == stamp.device &&
                                                 large->second.stamp.inode == stamp.inode) {
    return nullptr;
  }
  std::optional<Listing> listing = ReadListing(directory, stamp);
  if (!listing) {
    EraseListing(directory);
    return nullptr;
  }
  if (found != nullptr) {
    LayoutChanged();
    *found = std::move(*listing);
    return found;
  }
  LayoutChanged();
  return &listings_.insert_or_assign(directory, std::move(*listing)).first->second;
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
  // Room for the files a run makes beside the entries, so that noting them
  // does not move every entry.
  const std::size_t room = listing.entries.size() + listing.entries.size() / 4 + kOwnFilesRoom;
  listing.entries.reserve(room);
  listing.byUpper.Reserve(room);
  return listing;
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
  // A name found missing from this very listing as it is still is.
  NoMatch& missing = noMatch_;
  if (missing.listing == listing && missing.layout == layout_ && missing.added == listing->added &&
      missing.name == name) {
    return names;
  }
  SameIgnoringCase(*listing, name, sameCase_);
  if (sameCase_.empty()) {
    missing.listing = listing;
    missing.layout = layout_;
    missing.added = listing->added;
    missing.name.assign(name);
    return names;
  }
  for (std::uint32_t index : sameCase_) {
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

void DirectoryIndex::EraseListing(const std::string& directory) {
  if (listings_.erase(directory) != 0) LayoutChanged();
}

std::optional<DirectoryStamp> DirectoryIndex::ListingStamp(const std::string& directory) const {
  const auto found = listings_.find(directory);
  if (found == listings_.end()) return std::nullopt;
  return found->second.stamp;
}

DirectoryIndex::Listing* DirectoryIndex::ListingAfterOwnChange(const std::string& directory) {
  const Known& known = Look(directory);
  // A watched directory's stamp is the count of changes its watch has
  // reported, which the machine's own change leaves as it is until the
  // watch reports it: the step's stamp of it stands. Any other directory is
  // stamped again.
  if (known.watched != nullptr) {
    ForgetStepEntries(directory);
  } else {
    ForgetStepStamp(directory);
  }
  if (known.listing == nullptr) return nullptr;
  if (known.watched == nullptr) {
    EraseListing(directory);
    return nullptr;
  }
  return known.listing;
}

void DirectoryIndex::NoteOwnChange(const Listing& listing, std::string_view name) {
  ownChange_.listing = &listing;
  ownChange_.name.assign(name);
}

void DirectoryIndex::NoteCreated(const std::string& directory, const std::string& name) {
  if (Listing* const listing = ListingAfterOwnChange(directory)) {
    AddName(*listing, name, EntryKind::kOther);
    NoteOwnChange(*listing, name);
  }
}

void DirectoryIndex::NoteRemoved(const std::string& directory, const std::string& name) {
  if (Listing* const listing = ListingAfterOwnChange(directory)) {
    RemoveName(*listing, name);
    NoteOwnChange(*listing, name);
  }
}

}  // namespace morvalen::machine
