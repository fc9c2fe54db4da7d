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
  std::copy_n(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(), bytes_ + length);
  bytes_[size - 1] = 0;
}

FileEntry::~FileEntry() {
  space_->Give(cost());
}

namespace {

std::uint64_t Load8(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

std::uint64_t FileEntry::PathKey(std::string_view path) {
  // FNV-1a over the length and three words of the path: its first eight
  // bytes, eight from its middle and its last eight, where the names of one
  // directory differ (a shorter path goes byte by byte). Equal paths give
  // equal keys, which is all a key needs; paths that share one are told
  // apart by their bytes.
  constexpr std::uint64_t kPrime = 0x100000001b3u;
  const std::size_t size = path.size();
  std::uint64_t key = 0xcbf29ce484222325u ^ (static_cast<std::uint64_t>(size) << 56);
  if (size >= sizeof(std::uint64_t)) {
    key = (key ^ Load8(path.data())) * kPrime;
    key = (key ^ Load8(path.data() + size / 2 - sizeof(std::uint64_t) / 2)) * kPrime;
    key = (key ^ Load8(path.data() + size - sizeof(std::uint64_t))) * kPrime;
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

}  // namespace morvalen
