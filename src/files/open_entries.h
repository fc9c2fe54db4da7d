// OpenEntries: the entries of the open files, each in the slot of its file
// number, visited in the order they were opened. Opening and closing a file
// moves no other entry and asks the host for no memory: the slots of all
// the numbers are taken once, when the first file is opened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "core/near_data.h"
#include "files/file_entry.h"

namespace morvalen {

class OpenEntries {
 public:
  // The entries from the oldest to the newest.
  template <typename Entry, typename Entries>
  class Walk {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = FileEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;

    Walk() = default;
    Walk(Entries* entries, std::uint8_t number) : entries_(entries), number_(number) {}
    reference operator*() const { return *entries_->Slot(number_); }
    pointer operator->() const { return &**this; }
    Walk& operator++() {
      number_ = entries_->next_[number_];
      return *this;
    }
    Walk operator++(int) {
      Walk before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Walk& other) const { return number_ == other.number_; }

   private:
    Entries* entries_ = nullptr;
    std::uint8_t number_ = kEnd;
  };
  using iterator = Walk<FileEntry, OpenEntries>;
  using const_iterator = Walk<const FileEntry, const OpenEntries>;

  // Adds the entry of file `fileNumber` (1..255, not yet open) after the
  // others; the cost of its storage must already have been taken from `space`.
  // Every open and close passes here: Add and Remove are inline.
  FileEntry& Add(NearData& space, std::uint16_t length, std::string_view path,
                 std::uint8_t fileNumber) {
    if (!slots_) MakeSlots();
    FileEntry& entry = Slot(fileNumber).emplace(space, length, path);
    entry.fileNumber = fileNumber;
    const std::uint8_t last = previous_[kEnd];
    next_[last] = fileNumber;
    previous_[fileNumber] = last;
    next_[fileNumber] = kEnd;
    previous_[kEnd] = fileNumber;
    ++size_;
    return entry;
  }
  // The entry with `fileNumber`, or none. A number outside 1..255 names none.
  FileEntry* Find(std::int16_t fileNumber) {
    if (fileNumber <= kEnd || fileNumber >= kNumbers || !slots_) return nullptr;
    std::optional<FileEntry>& slot = (*slots_)[static_cast<std::size_t>(fileNumber)];
    return slot ? &*slot : nullptr;
  }
  // Removes the entry of file `fileNumber`, which is open; its space goes
  // back to the area.
  void Remove(std::uint8_t fileNumber) {
    Slot(fileNumber).reset();
    const std::uint8_t before = previous_[fileNumber];
    const std::uint8_t after = next_[fileNumber];
    next_[before] = after;
    previous_[after] = before;
    --size_;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  FileEntry& front() { return *Slot(next_[kEnd]); }
  // The entry opened `index`-th among those open now (0 is the oldest).
  FileEntry& operator[](std::size_t index);

  iterator begin() { return {this, next_[kEnd]}; }
  iterator end() { return {this, kEnd}; }
  const_iterator begin() const { return {this, next_[kEnd]}; }
  const_iterator end() const { return {this, kEnd}; }

 private:
  // No file has number 0: its links are the two ends of the order.
  static constexpr std::uint8_t kEnd = 0;

  static constexpr std::int16_t kNumbers = 256;
  using Slots = std::array<std::optional<FileEntry>, kNumbers>;

  // Takes the slots of all the numbers, when the first file is opened.
  void MakeSlots();

  // The slot of `number`, once the slots are there.
  std::optional<FileEntry>& Slot(std::uint8_t number) { return (*slots_)[number]; }
  const std::optional<FileEntry>& Slot(std::uint8_t number) const { return (*slots_)[number]; }

  std::unique_ptr<Slots> slots_;
  std::array<std::uint8_t, kNumbers> next_{};  // the number opened after each one
  std::array<std::uint8_t, kNumbers> previous_{};
  std::size_t size_ = 0;
};

}  // namespace morvalen
