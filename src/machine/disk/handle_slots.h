// The values kept for open DOS handles, one slot per handle number. A handle
// is a host descriptor, a small number, so a slot per number makes adding,
// finding and removing one a step each, with no search and, once the table
// has grown to the highest number in use, no host allocation. Each slot is
// made once, the first time its number is used, and stays where it is when
// the table grows, so a reference to a value stays good until that handle is
// removed. Visits go in handle order.
#pragma once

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
  using Slots = std::vector<std::unique_ptr<std::optional<Entry>>>;

  // Visits the slots that hold a value, in handle order.
  class iterator {
   public:
    iterator(Slots& slots, std::size_t at) : slots_(&slots), at_(at) { SkipEmpty(); }
    Entry& operator*() const { return **(*slots_)[at_]; }
    Entry* operator->() const { return &**(*slots_)[at_]; }
    iterator& operator++() {
      ++at_;
      SkipEmpty();
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    void SkipEmpty() {
      while (at_ < slots_->size() && !*(*slots_)[at_]) ++at_;
    }
    Slots* slots_;
    std::size_t at_;
  };

  // The value of `handle`, made (default) when there is none.
  Value& operator[](std::uint16_t handle) {
    while (handle >= slots_.size()) slots_.push_back(std::make_unique<std::optional<Entry>>());
    std::optional<Entry>& slot = *slots_[handle];
    if (!slot) {
      slot.emplace(handle, Value{});
      ++count_;
    }
    return slot->second;
  }
  // The value of a handle that has one.
  Value& at(std::uint16_t handle) { return (*slots_[handle])->second; }
  iterator find(std::uint16_t handle) {
    if (handle >= slots_.size() || !*slots_[handle]) return end();
    return iterator(slots_, handle);
  }
  // Removes the value of `handle`; how many were removed (0 or 1).
  std::size_t erase(std::uint16_t handle) {
    if (handle >= slots_.size() || !*slots_[handle]) return 0;
    slots_[handle]->reset();
    --count_;
    return 1;
  }
  iterator begin() { return iterator(slots_, 0); }
  iterator end() { return iterator(slots_, slots_.size()); }
  std::size_t size() const { return count_; }

 private:
  Slots slots_;
  std::size_t count_ = 0;
};

}  // namespace morvalen::machine
