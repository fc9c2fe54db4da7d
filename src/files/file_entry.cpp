// The storage of an open-file entry.
#include "files/file_entry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvalen {

FileEntry::FileEntry(NearData& space, std::uint16_t length, std::string_view path)
    : recordLength(length),
      space_(&space),
      bufferSize_(length),
      pathKey_(PathKey(path)),
      storage_(std::size_t{length} + path.size() + 1, 0) {
  std::copy(path.begin(), path.end(), storage_.begin() + length);
}

FileEntry::FileEntry(FileEntry&& other) noexcept
    : mode(other.mode),
      handle(other.handle),
      deviceCode(other.deviceCode),
      lineWidth(other.lineWidth),
      flags(other.flags),
      recordLength(other.recordLength),
      deviceByteCount(other.deviceByteCount),
      currentRecord(other.currentRecord),
      bufferPosition(other.bufferPosition),
      column(other.column),
      fileNumber(other.fileNumber),
      space_(std::exchange(other.space_, nullptr)),
      bufferSize_(other.bufferSize_),
      pathKey_(other.pathKey_),
      storage_(std::move(other.storage_)) {
  other.storage_.clear();
}

FileEntry& FileEntry::operator=(FileEntry&& other) noexcept {
  if (this != &other) {
    GiveBack();
    mode = other.mode;
    handle = other.handle;
    deviceCode = other.deviceCode;
    lineWidth = other.lineWidth;
    flags = other.flags;
    recordLength = other.recordLength;
    deviceByteCount = other.deviceByteCount;
    currentRecord = other.currentRecord;
    bufferPosition = other.bufferPosition;
    column = other.column;
    fileNumber = other.fileNumber;
    space_ = std::exchange(other.space_, nullptr);
    bufferSize_ = other.bufferSize_;
    pathKey_ = other.pathKey_;
    storage_ = std::move(other.storage_);
    other.storage_.clear();
  }
  return *this;
}

FileEntry::~FileEntry() {
  GiveBack();
}

void FileEntry::GiveBack() {
  if (space_ != nullptr) space_->Give(cost());
  space_ = nullptr;
}

std::uint64_t FileEntry::PathKey(std::string_view path) {
  // FNV-1a over eight bytes at a time, then the bytes left, with the length
  // in the top byte. Equal paths give equal keys, which is all a key needs.
  constexpr std::uint64_t kPrime = 0x100000001b3u;
  std::uint64_t key = 0xcbf29ce484222325u;
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= path.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, path.data() + at, sizeof word);
    key = (key ^ word) * kPrime;
  }
  for (; at < path.size(); ++at) key = (key ^ static_cast<std::uint8_t>(path[at])) * kPrime;
  key ^= static_cast<std::uint64_t>(path.size()) << 56;
  // A product's low bits depend only on the low bits of what was multiplied:
  // the high bits are folded down, so that paths that differ only in the
  // upper bytes of a word (the digits of _T001.TMP) differ in the low bits
  // the file table's buckets go by.
  key ^= key >> 32;
  key *= kPrime;
  return key ^ (key >> 29);
}

std::uint32_t FileEntry::cost() const {
  return FileEntryCost(bufferSize_, storage_.size() - bufferSize_ - 1);
}

std::span<std::uint8_t> FileEntry::recordBuffer() {
  return std::span<std::uint8_t>(storage_).first(bufferSize_);
}

std::span<const std::uint8_t> FileEntry::recordBuffer() const {
  return std::span<const std::uint8_t>(storage_).first(bufferSize_);
}

std::string_view FileEntry::path() const {
  const auto bytes = std::span<const std::uint8_t>(storage_).subspan(bufferSize_);
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 1);
}

}  // namespace morvalen
