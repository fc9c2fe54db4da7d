// The directory search (4Eh, 4Fh) with its 43-byte transfer area.
#include "machine/disk/directory_searches.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>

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

// The attribute byte a search reports for an entry, or none when the entry
// is not reported: a directory only when `attributes` asks for directories,
// a regular file always, anything else never.
std::optional<std::uint8_t> EntryAttribute(const struct stat& info, std::uint16_t attributes) {
  if (S_ISDIR(info.st_mode)) {
    if ((attributes & kAttributeDirectory) == 0) return std::nullopt;
    return kAttributeDirectory;
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  std::uint8_t attribute = kAttributeArchive;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attribute |= kAttributeReadOnly;
  return attribute;
}

// The size a search reports: the host's, at most 0xFFFFFFFF.
std::uint32_t EntrySize(const struct stat& info) {
  return info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFU : static_cast<std::uint32_t>(info.st_size);
}

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::span<std::uint8_t, kFindBufferSize> DirectorySearches::TransferArea() {
  if (transferArea_ == nullptr) return std::span<std::uint8_t, kFindBufferSize>(defaultArea_);
  return std::span<std::uint8_t, kFindBufferSize>(transferArea_, kFindBufferSize);
}

void DirectorySearches::FillTransferArea(const FoundEntry& entry, std::uint32_t searchId,
                                         std::size_t index) {
  FillEntry(entry.name, entry.attribute, entry.size, entry.modified, searchId, index);
}

void DirectorySearches::FillEntry(std::string_view upperName, std::uint8_t attribute,
                                  std::uint32_t size, std::int64_t modified, std::uint32_t searchId,
                                  std::size_t index) {
  const std::span<std::uint8_t, kFindBufferSize> area = TransferArea();
  std::fill(area.begin() + kStateIndex, area.end(), std::uint8_t{0});
  Put16(area, kStateIndex, static_cast<std::uint32_t>(index & 0xFFFF));
  Put32(area, kStateSearchId, searchId);
  area[kFindAttributeOffset] = attribute;
  if (!lastDateTimeKnown_ || lastModified_ != modified) {
    lastDateTime_ = DosDateTime(modified);
    lastModified_ = modified;
    lastDateTimeKnown_ = true;
  }
  const auto [date, time] = lastDateTime_;
  Put16(area, kFindTimeOffset, time);
  Put16(area, kFindDateOffset, date);
  Put32(area, kFindSizeOffset, size);
  const std::size_t length = std::min<std::size_t>(upperName.size(), 12);
  std::copy_n(upperName.begin(), length, area.begin() + kFindNameOffset);
  area[kFindNameOffset + length] = 0;
}

std::uint32_t DirectorySearches::StartSearch(std::uint8_t drive, std::string_view upperPattern,
                                             std::uint16_t attributes) {
  const std::span<std::uint8_t, kFindBufferSize> area = TransferArea();
  std::fill(area.begin(), area.end(), std::uint8_t{0});
  area[kStateDrive] = static_cast<std::uint8_t>(drive + 1);
  const std::size_t dot = upperPattern.find('.');
  const std::string_view stem = upperPattern.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : upperPattern.substr(dot + 1);
  for (std::size_t i = 0; i < 11; ++i) {
    const std::string_view field = i < 8 ? stem : extension;
    const std::size_t at = i < 8 ? i : i - 8;
    area[kStatePattern + i] = at < field.size() ? static_cast<std::uint8_t>(field[at]) : ' ';
  }
  area[kStateAttributes] = static_cast<std::uint8_t>(attributes & 0xFF);
  if (searches_.size() >= kMaxSearches) searches_.erase(searches_.begin());
  return nextSearchId_++;
}

SearchStart DirectorySearches::FirstExact(const ResolvedPath& resolved, std::uint16_t attributes,
                                          const struct stat& info) {
  // The exact name matches itself; it is still found only as a visible DOS
  // name that is no device, of a kind the attributes let through.
  const std::string_view name = resolved.name;
  if (!IsVisibleDosName(name) || DosDeviceNamed(name)) return SearchStart::kNoMatch;
  const std::optional<std::uint8_t> attribute = EntryAttribute(info, attributes);
  if (!attribute) return SearchStart::kNoMatch;
  // A visible DOS name takes at most 12 characters.
  std::array<char, 12> upper{};
  const std::size_t length = std::min(name.size(), upper.size());
  for (std::size_t i = 0; i < length; ++i) upper[i] = UpperChar(name[i]);
  const std::string_view upperName(upper.data(), length);
  const std::uint32_t id = StartSearch(resolved.drive, upperName, attributes);
  FillEntry(upperName, *attribute, EntrySize(info), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            id, 0);
  return SearchStart::kFound;
}

SearchStart DirectorySearches::First(const ResolvedPath& resolved, std::uint16_t attributes,
                                     DirectoryIndex& index) {
  const bool wildcard = HasWildcard(resolved.name);
  // Without a wildcard the exact name is asked for first: when it exists the
  // search needs neither the directory's listing nor a second stat of it.
  if (resolved.DirectoryFound() && !resolved.name.empty() && !wildcard) {
    std::string& exact = searchPath_;
    exact.assign(resolved.directory()).append("/").append(resolved.name);
    // lstat: a link is never followed (it is not a regular file, so no
    // search reports it), and a delete later in the same operation may go
    // by what it tells of a regular file.
    const std::string& from = resolved.heldFd >= 0 ? resolved.name : exact;
    struct stat exactInfo;  // filled by fstatat, read only when it succeeded
    if (::fstatat(resolved.At(), from.c_str(), &exactInfo, AT_SYMLINK_NOFOLLOW) == 0) {
      index.KeepStepEntry(exact, exactInfo);
      return FirstExact(resolved, attributes, exactInfo);
    }
  }
  if (!resolved.DirectoryFound()) return SearchStart::kDirectoryMissing;
  if (resolved.name.empty()) return SearchStart::kNoMatch;

  // The candidates: the case variants of the name when there is no
  // wildcard, else every name of the directory.
  std::vector<std::string>& listed = searchNames_;
  if (!wildcard) {
    const DirectoryStamp* known = resolved.stamp ? &*resolved.stamp : nullptr;
    listed = index.CaseVariants(resolved.directory(), resolved.name, false, known);
  } else {
    listed = index.Names(resolved.directory());
  }

  Search& search = searchMatches_;
  search.entries.clear();
  search.next = 0;
  struct stat info {};
  for (const std::string& name : listed) {
    if (!IsVisibleDosName(name) || !MatchesDosPattern(resolved.name, name)) continue;
    if (DosDeviceNamed(name)) continue;  // DOS reads the name as the device
    const std::string hostPath = resolved.directory() + "/" + name;
    if (::lstat(hostPath.c_str(), &info) != 0) continue;
    const std::optional<std::uint8_t> attribute = EntryAttribute(info, attributes);
    if (!attribute) continue;
    search.entries.push_back(FoundEntry{UpperAscii(name), *attribute, EntrySize(info),
                                        static_cast<std::int64_t>(info.st_mtim.tv_sec)});
  }
  if (search.entries.empty()) return SearchStart::kNoMatch;

  const std::uint32_t id = StartSearch(resolved.drive, UpperAscii(resolved.name), attributes);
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
