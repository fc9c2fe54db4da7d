// The directory search (4Eh, 4Fh) with its 43-byte transfer area.
#include "machine/disk/directory_searches.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace morvalen::machine {
namespace {

constexpr std::uint8_t kAttributeReadOnly = 0x01;
constexpr std::uint8_t kAttributeDirectory = 0x10;
constexpr std::uint8_t kAttributeArchive = 0x20;
constexpr std::size_t kMaxSearches = 64;

// Where the search state sits in the first 21 bytes of the area.
constexpr std::size_t kStateDrive = 0;
constexpr std::size_t kStatePattern = 1;  // 11 bytes, blank-padded name and extension
constexpr std::size_t kStateAttributes = 12;
constexpr std::size_t kStateIndex = 13;     // 16 bits
constexpr std::size_t kStateSearchId = 15;  // 32 bits

void Put16(std::span<std::uint8_t> area, std::size_t at, std::uint32_t value) {
  area[at] = static_cast<std::uint8_t>(value & 0xFF);
  area[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void Put32(std::span<std::uint8_t> area, std::size_t at, std::uint32_t value) {
  Put16(area, at, value & 0xFFFF);
  Put16(area, at + 2, value >> 16);
}

std::uint32_t Get32(std::span<const std::uint8_t> area, std::size_t at) {
  return static_cast<std::uint32_t>(area[at]) | static_cast<std::uint32_t>(area[at + 1]) << 8 |
         static_cast<std::uint32_t>(area[at + 2]) << 16 |
         static_cast<std::uint32_t>(area[at + 3]) << 24;
}

// DOS date and time words of a host time (local time; before 1980 counts as
// 1 January 1980, 00:00).
std::pair<std::uint16_t, std::uint16_t> DosDateTime(std::int64_t seconds) {
  const auto stamp = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&stamp, &local) == nullptr || local.tm_year < 80) {
    return {static_cast<std::uint16_t>((1 << 5) | 1), 0};
  }
  const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                               ((local.tm_mon + 1) << 5) | local.tm_mday);
  const auto time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return {date, time};
}

}  // namespace

std::span<std::uint8_t, kFindBufferSize> DirectorySearches::TransferArea() {
  if (transferArea_ == nullptr) return std::span<std::uint8_t, kFindBufferSize>(defaultArea_);
  return std::span<std::uint8_t, kFindBufferSize>(transferArea_, kFindBufferSize);
}

void DirectorySearches::FillTransferArea(const FoundEntry& entry, std::uint32_t searchId,
                                         std::size_t index) {
  const std::span<std::uint8_t, kFindBufferSize> area = TransferArea();
  std::fill(area.begin() + kStateIndex, area.end(), std::uint8_t{0});
  Put16(area, kStateIndex, static_cast<std::uint32_t>(index & 0xFFFF));
  Put32(area, kStateSearchId, searchId);
  area[kFindAttributeOffset] = entry.attribute;
  if (!lastDateTimeKnown_ || lastModified_ != entry.modified) {
    lastDateTime_ = DosDateTime(entry.modified);
    lastModified_ = entry.modified;
    lastDateTimeKnown_ = true;
  }
  const auto [date, time] = lastDateTime_;
  Put16(area, kFindTimeOffset, time);
  Put16(area, kFindDateOffset, date);
  Put32(area, kFindSizeOffset, entry.size);
  const std::size_t length = std::min<std::size_t>(entry.name.size(), 12);
  std::copy_n(entry.name.begin(), length, area.begin() + kFindNameOffset);
  area[kFindNameOffset + length] = 0;
}

SearchStart DirectorySearches::First(const ResolvedPath& resolved, std::uint16_t attributes,
                                     DirectoryIndex& index) {
  const bool wildcard = HasWildcard(resolved.name);
  // Without a wildcard the exact name is asked for first: when it exists the
  // search needs neither the directory's listing nor a second stat of it.
  struct stat exactInfo {};
  bool exactFound = false;
  if (resolved.DirectoryFound() && !resolved.name.empty() && !wildcard) {
    std::string& exact = searchPath_;
    exact.assign(resolved.directory).append("/").append(resolved.name);
    // lstat: a link is never followed (it is not a regular file, so no
    // search reports it), and a delete later in the same operation may go
    // by what it tells of a regular file.
    const std::string& from = resolved.heldFd >= 0 ? resolved.name : exact;
    exactFound = ::fstatat(resolved.At(), from.c_str(), &exactInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (exactFound) index.KeepStepEntry(exact, exactInfo);
  }
  if (!resolved.DirectoryFound()) return SearchStart::kDirectoryMissing;
  if (resolved.name.empty()) return SearchStart::kNoMatch;

  // The candidates: the exact name alone when there is no wildcard and it
  // exists (no read of the directory), else every name of the directory.
  std::vector<std::string>& listed = searchNames_;
  listed.clear();
  struct stat listedInfo {};
  if (!exactFound && !wildcard) {
    const DirectoryStamp* known = resolved.stamp ? &*resolved.stamp : nullptr;
    listed = index.CaseVariants(resolved.directory, resolved.name, false, known);
  } else if (!exactFound) {
    listed = index.Names(resolved.directory);
  }
  const std::span<const std::string> names =
      exactFound ? std::span<const std::string>(&resolved.name, 1) : std::span(listed);

  Search& search = searchMatches_;
  search.entries.clear();
  search.next = 0;
  for (const std::string& name : names) {
    // The exact name matches itself, whatever it is.
    const bool exact = exactFound && name == resolved.name;
    if (!IsVisibleDosName(name) || !(exact || MatchesDosPattern(resolved.name, name))) continue;
    if (DosDeviceNamed(name)) continue;  // DOS reads the name as the device
    if (!exact) {
      const std::string hostPath = resolved.directory + "/" + name;
      if (::lstat(hostPath.c_str(), &listedInfo) != 0) continue;
    }
    const struct stat& info = exact ? exactInfo : listedInfo;
    FoundEntry entry;
    if (S_ISDIR(info.st_mode)) {
      if ((attributes & kAttributeDirectory) == 0) continue;
      entry.attribute = kAttributeDirectory;
    } else if (S_ISREG(info.st_mode)) {
      entry.attribute = kAttributeArchive;
      if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        entry.attribute |= kAttributeReadOnly;
    } else {
      continue;
    }
    entry.name = UpperAscii(name);
    entry.size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFU : static_cast<std::uint32_t>(info.st_size);
    entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    search.entries.push_back(std::move(entry));
  }
  if (search.entries.empty()) return SearchStart::kNoMatch;

  const std::span<std::uint8_t, kFindBufferSize> area = TransferArea();
  std::fill(area.begin(), area.end(), std::uint8_t{0});
  area[kStateDrive] = static_cast<std::uint8_t>(resolved.drive + 1);
  const std::string upper = UpperAscii(resolved.name);
  const std::size_t dot = upper.find('.');
  const std::string_view stem = std::string_view(upper).substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view{} : std::string_view(upper).substr(dot + 1);
  for (std::size_t i = 0; i < 11; ++i) {
    const std::string_view field = i < 8 ? stem : extension;
    const std::size_t at = i < 8 ? i : i - 8;
    area[kStatePattern + i] = at < field.size() ? static_cast<std::uint8_t>(field[at]) : ' ';
  }
  area[kStateAttributes] = static_cast<std::uint8_t>(attributes & 0xFF);

  const std::uint32_t id = nextSearchId_++;
  if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
  search.next = 1;
  FillTransferArea(search.entries.front(), id, 0);
  if (search.entries.size() > 1) searches_.emplace(id, std::move(search));
  return SearchStart::kFound;
}

bool DirectorySearches::Next() {
  const std::uint32_t id = Get32(TransferArea(), kStateSearchId);
  const auto found = searches_.find(id);
  if (found == searches_.end()) return false;
  Search& search = found->second;
  const std::size_t index = search.next++;
  FillTransferArea(search.entries[index], id, index);
  if (search.next >= search.entries.size()) searches_.erase(found);
  return true;
}

}  // namespace morvalen::machine
