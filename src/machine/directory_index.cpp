#include "machine/directory_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "machine/dos_names.h"

namespace morvalen::machine {

std::optional<DirectoryIndex::Stamp> DirectoryIndex::StampOf(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
               static_cast<std::int64_t>(info.st_mtim.tv_sec),
               static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

void DirectoryIndex::AddEntry(Listing& listing, Entry entry) {
  const std::size_t index = listing.entries.size();
  listing.byUpper[UpperAscii(entry.name)].push_back(index);
  const std::string form = HostNameDosForm(entry.name);
  if (!form.empty()) listing.byDosForm[form].push_back(index);
  listing.entries.push_back(std::move(entry));
}

DirectoryIndex::Listing* DirectoryIndex::Current(const std::string& directory) {
  const std::optional<Stamp> stamp = StampOf(directory);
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
  if (!dir) return nullptr;
  ++scans_;
  Listing listing;
  listing.stamp = *stamp;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::kUnknown;
    if (item->d_type == DT_DIR) kind = EntryKind::kDirectory;
    if (item->d_type == DT_REG) kind = EntryKind::kOther;
    AddEntry(listing, Entry{std::string(name), kind, false});
  }
  auto& stored = listings_[directory];
  stored = std::move(listing);
  return &stored;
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
                                                      std::string_view name, bool directoriesOnly) {
  std::vector<std::string> names;
  Listing* listing = Current(directory);
  if (!listing) return names;
  const auto found = listing->byUpper.find(UpperAscii(name));
  if (found == listing->byUpper.end()) return names;
  for (std::size_t index : found->second) {
    Entry& entry = listing->entries[index];
    if (entry.removed) continue;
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

void DirectoryIndex::NoteCreated(const std::string& directory, const std::string& name) {
  auto found = listings_.find(directory);
  if (found == listings_.end()) return;
  const std::optional<Stamp> stamp = StampOf(directory);
  if (!stamp) {
    listings_.erase(found);
    return;
  }
  Listing& listing = found->second;
  const auto same = listing.byUpper.find(UpperAscii(name));
  if (same != listing.byUpper.end()) {
    for (std::size_t index : same->second) {
      if (!listing.entries[index].removed && listing.entries[index].name == name) {
        listing.stamp = *stamp;
        return;
      }
    }
  }
  AddEntry(listing, Entry{name, EntryKind::kOther, false});
  listing.stamp = *stamp;
}

void DirectoryIndex::NoteRemoved(const std::string& directory, const std::string& name) {
  auto found = listings_.find(directory);
  if (found == listings_.end()) return;
  const std::optional<Stamp> stamp = StampOf(directory);
  if (!stamp) {
    listings_.erase(found);
    return;
  }
  Listing& listing = found->second;
  const auto same = listing.byUpper.find(UpperAscii(name));
  if (same != listing.byUpper.end()) {
    auto& indexes = same->second;
    for (std::size_t index : indexes) {
      if (listing.entries[index].name == name) listing.entries[index].removed = true;
    }
    std::erase_if(indexes, [&](std::size_t index) { return listing.entries[index].removed; });
  }
  listing.stamp = *stamp;
}

}  // namespace morvalen::machine
