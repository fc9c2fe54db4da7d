// The directory searches of 4Eh and 4Fh: the entries a search matched, kept
// by the number it writes into the 43-byte transfer area (4Fh reads it back
// from there), the transfer area itself, and the DOS date and time of the
// modification second seen last.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/dos.h"
#include "machine/paths/paths.h"

namespace morvalen::machine {

// How 4Eh began: the first match written to the transfer area, no match,
// or a directory part that did not resolve.
enum class SearchStart { kFound, kNoMatch, kDirectoryMissing };

class DirectorySearches {
 public:
  // The area 4Eh and 4Fh write to (1Ah); the machine's own until the
  // program sets one.
  void SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) {
    transferArea_ = area.data();
  }
  std::span<std::uint8_t, kFindBufferSize> TransferArea();

  // 4Eh on a resolved pattern: the entries of the directory that match it
  // with `attributes`, looked up through `index`.
  SearchStart First(const ResolvedPath& resolved, std::uint16_t attributes, DirectoryIndex& index);
  // 4Fh: the next entry of the search the transfer area names; false when
  // there is none.
  bool Next();

 private:
  struct FoundEntry {
    std::string name;  // as DOS shows it: upper case
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;
    std::int64_t modified = 0;  // host seconds
  };
  struct Search {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
  };

  void FillTransferArea(const FoundEntry& entry, std::uint32_t searchId, std::size_t index);
  // Writes one entry to the transfer area, behind the search state.
  void FillEntry(std::string_view upperName, std::uint8_t attribute, std::uint32_t size,
                 std::int64_t modified, std::uint32_t searchId, std::size_t index);
  // Writes the search state of a new search (drive, pattern, attributes) to
  // a cleared transfer area, makes room among the searches kept, and gives
  // the new search's number.
  std::uint32_t StartSearch(std::uint8_t drive, std::string_view upperPattern,
                            std::uint16_t attributes);
  // 4Eh when the pattern names an existing entry exactly (`info` is what
  // lstat told of it): at most that entry, written to the area directly.
  SearchStart FirstExact(const ResolvedPath& resolved, std::uint16_t attributes,
                         const struct stat& info);

  std::map<std::uint32_t, Search> searches_;
  std::uint32_t nextSearchId_ = 1;
  // What 4Eh builds each time, kept so that their storage serves the next
  // search: the host path of the exact name, the candidate names and the
  // matches (a search with one match is never kept for 4Fh).
  std::string searchPath_;
  std::vector<std::string> searchNames_;
  Search searchMatches_;
  // The DOS date and time words of the modification second seen last: the
  // files of one run mostly share it, and the local time is worked out once.
  std::int64_t lastModified_ = 0;
  std::pair<std::uint16_t, std::uint16_t> lastDateTime_{};
  bool lastDateTimeKnown_ = false;
  std::uint8_t* transferArea_ = nullptr;
  std::array<std::uint8_t, kFindBufferSize> defaultArea_{};
};

}  // namespace morvalen::machine
