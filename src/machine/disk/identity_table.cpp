#include "machine/disk/identity_table.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace morvalen::machine {
namespace {

constexpr std::size_t kLeastRoom = 16;

}  // namespace

void IdentityTable::Place(const Slot& entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = Home(entry.device, entry.inode, mask);
  while (slots_[at].state == State::kLive) at = (at + 1) & mask;
  if (slots_[at].state == State::kEmpty) ++used_;
  slots_[at] = entry;
  slotOf_[entry.handle] = static_cast<std::uint32_t>(at);
}

void IdentityTable::LayOut(std::size_t live) {
  // Room for four times the live files: a quarter full after the lay-out,
  // at most three quarters used before the next one.
  const std::size_t room = std::bit_ceil(std::max(kLeastRoom, live * 4));
  spare_.assign(room, Slot{});
  std::swap(slots_, spare_);
  used_ = 0;
  for (const Slot& entry : spare_) {
    if (entry.state == State::kLive) Place(entry);
  }
}

void IdentityTable::Add(Handle handle, std::uint64_t device, std::uint64_t inode) {
  if (handle >= slotOf_.size() || (used_ + 1) * 4 > slots_.size() * 3) MakeRoom(handle);
  Place(Slot{device, inode, handle, State::kLive});
  ++live_;
}

void IdentityTable::MakeRoom(Handle handle) {
  // Handles come mostly in rising order: the room for them doubles.
  if (handle >= slotOf_.size()) {
    slotOf_.resize(std::max(std::size_t{handle} + 1, slotOf_.size() * 2), kNowhere);
  }
  if ((used_ + 1) * 4 > slots_.size() * 3) LayOut(live_ + 1);
}

void IdentityTable::Remove(Handle handle) {
  slots_[slotOf_[handle]].state = State::kLeft;
  slotOf_[handle] = kNowhere;
  --live_;
}

}  // namespace morvalen::machine
