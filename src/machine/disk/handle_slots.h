// The values kept for open DOS handles, one slot per handle number. A handle
// is a host descriptor, a small number, so a slot per number makes adding,
// finding and removing one a step each, with no search. The slots are made
// in blocks of kBlock numbers, a block the first time one of its numbers is
// used, and a block stays where it is when the table grows, so a reference
// to a value stays good until that handle is removed, and once the table
// has grown to the highest number in use it takes no host memory. Every
// handle number has its place in the fixed row of blocks, so that finding a
// handle asks only whether its block is made. Visits go in handle order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace morvalen::machine {

template <typename Value>
class HandleSlots {
 public:
  using Entry = std::pair<std::uint16_t, Value>;
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kBlocks = (std::size_t{UINT16_MAX} + 1) / kBlock;
  using Block = std::array<std::optional<Entry>, kBlock>;
  // The blocks made are the first `made_` of them.
  using Blocks = std::array<std::unique_ptr<Block>, kBlocks>;

  // Visits the slots that hold a value, in handle order, up to `end` (the
  // end of the blocks made).
  class iterator {
   public:
    iterator(Blocks& blocks, std::size_t at, std::size_t end)
        : blocks_(&blocks), at_(at), end_(end) {
      SkipEmpty();
    }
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
      while (at_ < end_ && !Slot()) ++at_;
    }
    Blocks* blocks_;
    std::size_t at_;
    std::size_t end_;
  };

  // Gives `handle` the value `value`.
  Value& Put(std::uint16_t handle, const Value& value) {
    while (handle / kBlock >= made_) blocks_[made_++] = std::make_unique<Block>();
    std::optional<Entry>& slot = (*blocks_[handle / kBlock])[handle % kBlock];
    if (!slot) ++count_;
    slot.emplace(handle, value);
    return slot->second;
  }
  // The value of a handle that has one.
  Value& at(std::uint16_t handle) { return (*blocks_[handle / kBlock])[handle % kBlock]->second; }
  // The value of `handle`, or none.
  Value* get(std::uint16_t handle) {
    Block* const block = blocks_[handle / kBlock].get();
    if (block == nullptr) return nullptr;
    std::optional<Entry>& slot = (*block)[handle % kBlock];
    return slot ? &slot->second : nullptr;
  }
  // Removes the value of `handle`; how many were removed (0 or 1).
  std::size_t erase(std::uint16_t handle) {
    if (get(handle) == nullptr) return 0;
    (*blocks_[handle / kBlock])[handle % kBlock].reset();
    --count_;
    return 1;
  }
  iterator begin() { return iterator(blocks_, 0, made_ * kBlock); }
  iterator end() { return iterator(blocks_, made_ * kBlock, made_ * kBlock); }
  std::size_t size() const { return count_; }

 private:
  Blocks blocks_;
  std::size_t made_ = 0;
  std::size_t count_ = 0;
};

}  // namespace morvalen::machine
