// The values kept for open DOS handles, one slot per handle number. A handle
// is a host descriptor, a small number, so a slot per number makes adding,
// finding and removing one a step each, with no search. The slots are made
// in blocks of kBlock numbers, a block the first time one of its numbers is
// used, and a block stays where it is when the table grows, so a reference
// to a value stays good until that handle is removed, and once the table
// has grown to the highest number in use it takes no host memory. Visits go
// in handle order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvalen::machine {

template <typename Value>
class HandleSlots {
 public:
  using Entry = std::pair<std::uint16_t, Value>;
  static constexpr std::size_t kBlock = 64;
  using Block = std::array<std::optional<Entry>, kBlock>;
  using Blocks = std::vector<std::unique_ptr<Block>>;

  // Visits the slots that hold a value, in handle order.
  class iterator {
   public:
    iterator(Blocks& blocks, std::size_t at) : blocks_(&blocks), at_(at) { SkipEmpty(); }
    Entry& operator*() const { return *Slot(); }
    Entry* operator->() const { return &*Slot(); }
    iterator& operator++() {
      ++at_;
      SkipEmpty();
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    std::optional<Entry>& Slot() const { return (*(*blocks_)[at_ / kBlock])[at_ % kBlock]; }
    void SkipEmpty() {
      while (at_ < blocks_->size() * kBlock && !Slot()) ++at_;
    }
    Blocks* blocks_;
    std::size_t at_;
  };

  // Gives `handle` the value `value`.
  Value& Put(std::uint16_t handle, const Value& value) {
    while (handle / kBlock >= blocks_.size()) blocks_.push_back(std::make_unique<Block>());
    std::optional<Entry>& slot = (*blocks_[handle / kBlock])[handle % kBlock];
    if (!slot) ++count_;
    slot.emplace(handle, value);
    return slot->second;
  }
  // The value of a handle that has one.
  Value& at(std::uint16_t handle) { return (*blocks_[handle / kBlock])[handle % kBlock]->second; }
  // The value of `handle`, or none.
  Value* get(std::uint16_t handle) {
    if (handle / kBlock >= blocks_.size()) return nullptr;
    std::optional<Entry>& slot = (*blocks_[handle / kBlock])[handle % kBlock];
    return slot ? &slot->second : nullptr;
  }
  // Removes the value of `handle`; how many were removed (0 or 1).
  std::size_t erase(std::uint16_t handle) {
    if (get(handle) == nullptr) return 0;
    (*blocks_[handle / kBlock])[handle % kBlock].reset();
    --count_;
    return 1;
  }
  iterator begin() { return iterator(blocks_, 0); }
  iterator end() { return iterator(blocks_, blocks_.size() * kBlock); }
  std::size_t size() const { return count_; }

 private:
  Blocks blocks_;
  std::size_t count_ = 0;
};

}  // namespace morvalen::machine
