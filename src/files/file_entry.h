// FileEntry: one open file of the file table. The entry owns its record
// buffer and its normalised path, held together in one piece of storage
// whose cost is taken from the near data area (shared with the texts) for as
// long as the entry lives.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/near_data.h"
#include "files/file_mode.h"
#include "machine/dos.h"

namespace morvalen {

// Bits of FileEntry::flags.
inline constexpr std::uint8_t FlagConsoleIn = 0x01;
inline constexpr std::uint8_t FlagConsoleOut = 0x02;
inline constexpr std::uint8_t FlagMoreData = 0x04;
inline constexpr std::uint8_t FlagLayoutDeclared = 0x08;
inline constexpr std::uint8_t FlagTruncatePending = 0x40;
inline constexpr std::uint8_t FlagCharDevice = 0x80;

// What an entry costs in the near data area besides its record buffer and
// its path with the terminator: the fields and the link of the table.
inline constexpr std::uint32_t kFileEntryFixedCost = 24;

inline std::uint32_t FileEntryCost(std::uint16_t recordLength, std::size_t pathLength) {
  return kFileEntryFixedCost + recordLength + static_cast<std::uint32_t>(pathLength) + 1;
}

class FileEntry {
 public:
  // The storage's cost must already have been taken from `space`; the entry
  // gives it back when it goes. An entry stays where it was made: the file
  // table keeps it in the slot of its file number.
  FileEntry(NearData& space, std::uint16_t length, std::string_view path);

  FileEntry(const FileEntry&) = delete;
  FileEntry& operator=(const FileEntry&) = delete;
  ~FileEntry();

  FileMode mode{};
  machine::Handle handle = 0;
  std::int8_t deviceCode = 0;
  std::uint8_t lineWidth = 255;
  std::uint8_t flags = 0;
  std::uint16_t recordLength = 0;
  std::uint32_t deviceByteCount = 0;
  std::int32_t currentRecord = 0;
  std::uint16_t bufferPosition = 0;
  std::uint8_t column = 0;
  std::uint8_t fileNumber = 0;

  bool Is(FileMode m) const { return mode == m; }
  bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }

  std::span<std::uint8_t> recordBuffer() { return {bytes_, bufferSize_}; }
  std::span<const std::uint8_t> recordBuffer() const { return {bytes_, bufferSize_}; }
  // The normalised path without its terminator (a run-time device: the name).
  std::string_view path() const {
    return {reinterpret_cast<const char*>(bytes_ + bufferSize_), pathLength_};
  }
  // A short key of the path, equal for equal paths: most entries whose path
  // differs are told apart by it without comparing the paths themselves.
  std::uint64_t pathKey() const { return pathKey_; }
  static std::uint64_t PathKey(std::string_view path);

  std::uint32_t cost() const { return FileEntryCost(bufferSize_, pathLength_); }

 private:
  // The record buffer and the path of most entries fit in the entry itself:
  // opening such a file asks the host for no memory.
  static constexpr std::size_t kInlineBytes = 192;

  NearData* space_ = nullptr;
  std::uint16_t bufferSize_ = 0;
  std::uint16_t pathLength_ = 0;
  std::uint64_t pathKey_ = 0;
  std::uint8_t* bytes_ = nullptr;  // record buffer, then the path and its NUL
  std::array<std::uint8_t, kInlineBytes> inline_;
  std::vector<std::uint8_t> heap_;  // the storage of an entry too large for inline_
};

// Opening and closing a file makes and drops an entry: the entry's own
// work is inline.

// Eight bytes of a path as one word.
inline std::uint64_t LoadPathWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline std::uint64_t FileEntry::PathKey(std::string_view path) {
  // FNV-1a over the length and three words of the path: its first eight
  // bytes, eight from its middle and its last eight, where the names of one
  // directory differ (a shorter path goes byte by byte). Equal paths give
  // equal keys, which is all a key needs; paths that share one are told
  // apart by their bytes.
  constexpr std::uint64_t kPrime = 0x100000001b3u;
  const std::size_t size = path.size();
  std::uint64_t key = 0xcbf29ce484222325u ^ (static_cast<std::uint64_t>(size) << 56);
  if (size >= sizeof(std::uint64_t)) {
    key = (key ^ LoadPathWord(path.data())) * kPrime;
    key = (key ^ LoadPathWord(path.data() + size / 2 - sizeof(std::uint64_t) / 2)) * kPrime;
    key = (key ^ LoadPathWord(path.data() + size - sizeof(std::uint64_t))) * kPrime;
  } else {
    for (const char c : path) key = (key ^ static_cast<std::uint8_t>(c)) * kPrime;
  }
  // A product's low bits depend only on the low bits of what was multiplied:
  // the high bits are folded down, so that paths that differ only in the
  // upper bytes of a word (the digits of _T001.TMP) differ in the low bits
  // the file table's buckets go by.
  key ^= key >> 32;
  key *= kPrime;
  return key ^ (key >> 29);
}

inline FileEntry::FileEntry(NearData& space, std::uint16_t length, std::string_view path)
    : recordLength(length),
      space_(&space),
      bufferSize_(length),
      pathLength_(static_cast<std::uint16_t>(path.size())),
      pathKey_(PathKey(path)) {
  const std::size_t size = std::size_t{length} + path.size() + 1;
  if (size <= inline_.size()) {
    bytes_ = inline_.data();
  } else {
    heap_.resize(size);
    bytes_ = heap_.data();
  }
  std::fill_n(bytes_, length, std::uint8_t{0});
  std::copy_n(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(), bytes_ + length);
  bytes_[size - 1] = 0;
}

inline FileEntry::~FileEntry() {
  space_->Give(cost());
}

}  // namespace morvalen
