// DirectoryIndex: the directories too large to list, whose names are probed
// one spelling at a time or read in one pass that keeps only the matches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "machine/paths/directory_index.h"
#include "machine/paths/dos_names.h"

namespace morvalen::machine {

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

}  // namespace morvalen::machine
