// The storage of an open-file entry.
#include "files/file_entry.h"

#include <algorithm>
#include <cstring>

namespace morvalen {

FileEntry::FileEntry(NearData& space, std::uint16_t length, std::string_view path)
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
  std::copy(path.begin(), path.end(), bytes_ + length);
  bytes_[size - 1] = 0;
}

FileEntry::~FileEntry() {
  space_->Give(cost());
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

}  // namespace morvalen
