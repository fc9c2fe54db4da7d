// A remembered listing of host directories, so that looking a name up
// ignoring case, or by the DOS form of a host directory name, does not read
// the whole directory on every call. A listing stays valid as long as the
// directory keeps its device, inode and modification time; the machine's own
// creates and deletes update the listing in place and take on the new time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvalen::machine {

enum class EntryKind : std::uint8_t { kUnknown, kDirectory, kOther };

class DirectoryIndex {
 public:
  // Names of `directory` equal to `name` ignoring case. With
  // `directoriesOnly`, only entries that are directories.
  std::vector<std::string> CaseVariants(const std::string& directory, std::string_view name,
                                        bool directoriesOnly);
  // Names of the directories in `directory` whose DOS form is `dosName`.
  std::vector<std::string> DosFormMatches(const std::string& directory, std::string_view dosName);
  // Every name of `directory` in the host's order; empty when it cannot be
  // read.
  std::vector<std::string> Names(const std::string& directory);

  // The machine itself created or removed `name` in `directory`.
  void NoteCreated(const std::string& directory, const std::string& name);
  void NoteRemoved(const std::string& directory, const std::string& name);

  // Listings read from the host so far (each read is a scan of one
  // directory).
  std::uint64_t scans() const { return scans_; }

 private:
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    std::string name;
    EntryKind kind = EntryKind::kUnknown;
    bool removed = false;
  };
  struct Listing {
    Stamp stamp;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::vector<std::size_t>> byUpper;
    std::unordered_map<std::string, std::vector<std::size_t>> byDosForm;
  };

  static std::optional<Stamp> StampOf(const std::string& directory);
  Listing* Current(const std::string& directory);
  static void AddEntry(Listing& listing, Entry entry);
  static bool IsDirectory(const std::string& directory, Entry& entry);

  std::map<std::string, Listing> listings_;
  std::uint64_t scans_ = 0;
};

}  // namespace morvalen::machine
