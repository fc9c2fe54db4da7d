// NameHashSlots: growing the table and dropping a slot without leaving a
// hole in a probe run.
#include "machine/paths/name_hash_slots.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace morvalen::machine {

namespace {

// The table is never more than three quarters full.
constexpr std::size_t SlotsFor(std::size_t count) {
  return std::bit_ceil(count + count / 3 + 1);
}

constexpr std::size_t kLeastSlots = 16;

}  // namespace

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
