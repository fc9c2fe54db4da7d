// NameHashSlots: the hash of a name ignoring case, growing the table and
// dropping a slot without leaving a hole in a probe run.
#include "machine/paths/name_hash_slots.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace morvalen::machine {

namespace {

// The table is never more than three quarters full.
constexpr std::size_t SlotsFor(std::size_t count) {
  return std::bit_ceil(count + count / 3 + 1);
}

constexpr std::size_t kLeastSlots = 16;

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes of a name with every byte 'a'..'z' among them made upper
// case, all at once: a byte's top bit is free to carry a comparison. Adding
// 0x80 - 'a' to the low seven bits of a byte sets its top bit when they are
// 'a' or more; adding 0x80 - 'z' - 1 sets it when they are past 'z'
// (neither sum reaches the next byte). A lower-case letter is a byte whose
// own top bit is clear, that is 'a' or more and not past 'z'; its case bit
// (0x20, the top bit moved down two places) is cleared.
std::uint64_t UpperWord(std::uint64_t bytes) {
  const std::uint64_t low = bytes & ~kHighBits;
  const std::uint64_t fromA = low + kEveryByte * (0x80 - 'a');
  const std::uint64_t pastZ = low + kEveryByte * (0x80 - 'z' - 1);
  const std::uint64_t lower = fromA & ~pastZ & ~bytes & kHighBits;
  return bytes ^ (lower >> 2);
}

// Takes one word into the hash; the shift brings the high bits of the
// product down, where the next word and the table's home slot see them.
std::uint64_t MixWord(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
  return hash ^ (hash >> 29);
}

}  // namespace

std::uint64_t UpperNameHash(std::string_view name) {
  // A word at a time: hashing a name costs a few steps per eight bytes
  // rather than per byte.
  const std::size_t size = name.size();
  std::uint64_t hash = size;
  if (size < 8) {
    // A short name in one word, the rest of it zero.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    return MixWord(hash, UpperWord(word));
  }
  const auto wordAt = [&](std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, sizeof word);
    return UpperWord(word);
  };
  std::size_t at = 0;
  for (; at + 8 < size; at += 8) hash = MixWord(hash, wordAt(at));
  // The last word is the name's last eight bytes, which may overlap the
  // word before: a name is always cut into the same words.
  return MixWord(hash, wordAt(size - 8));
}

void NameHashSlots::Reserve(std::size_t count) {
  const std::size_t slots = std::max(SlotsFor(count), kLeastSlots);
  if (slots > slots_.size()) Grow(slots);
}

void NameHashSlots::Insert(std::uint64_t hash, std::uint32_t index) {
  if (SlotsFor(used_ + 1) > slots_.size()) Grow(std::max(slots_.size() * 2, kLeastSlots));
  Place(Slot{hash, index});
  ++used_;
}

void NameHashSlots::Place(const Slot& slot) {
  std::size_t at = Home(slot.hash);
  while (slots_[at].index != kEmpty) at = (at + 1) & mask_;
  slots_[at] = slot;
}

void NameHashSlots::Grow(std::size_t slots) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
  mask_ = slots - 1;
  shift_ = static_cast<unsigned>(64 - std::countr_zero(slots));
  for (const Slot& slot : old) {
    if (slot.index != kEmpty) Place(slot);
  }
}

void NameHashSlots::EraseAt(std::size_t at) {
  std::size_t hole = at;
  for (std::size_t next = (hole + 1) & mask_; slots_[next].index != kEmpty;
       next = (next + 1) & mask_) {
    const std::size_t home = Home(slots_[next].hash);
    // The entry at `next` stays when its home lies after the hole, up to
    // `next` itself (taking the table as a ring).
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = Slot{};
  --used_;
}

}  // namespace morvalen::machine
