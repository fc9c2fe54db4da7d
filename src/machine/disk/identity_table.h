// The machine's own open files by identity (device and inode), for the
// sharing rule: an open looks only at the files of the same identity. A
// hash table with open addressing: adding a file, finding the files of an
// identity and taking out a closed one are each a step or two, whatever
// order the host numbers its inodes in. Each handle knows the slot it was
// put in, so a close takes it out without a search. The table's room stays
// when files close; it is laid out afresh, into a second room kept for the
// purpose, once closed files have left too many marks, so that the opens
// and closes of a run take no host memory once the room is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/dos.h"

namespace morvalen::machine {

class IdentityTable {
 public:
  void Add(Handle handle, std::uint64_t device, std::uint64_t inode);
  // Takes out a handle that was added.
  void Remove(Handle handle);
  // True when `test` holds for the handle of an added file of this
  // identity (each is asked once, in no particular order).
  template <typename Test>
  bool AnyOf(std::uint64_t device, std::uint64_t inode, Test test) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Home(device, inode, mask);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.state == State::kEmpty) return false;
      if (slot.state == State::kLive && slot.device == device && slot.inode == inode &&
          test(slot.handle)) {
        return true;
      }
    }
  }
  std::size_t size() const { return live_; }

 private:
  enum class State : std::uint8_t { kEmpty, kLive, kLeft };
  struct Slot {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Handle handle = 0;
    State state = State::kEmpty;
  };
  static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;

  static std::size_t Home(std::uint64_t device, std::uint64_t inode, std::size_t mask) {
    // Inodes of one directory are mostly close together: the
    // multiplication spreads them over the table.
    std::uint64_t mixed = inode * 0x9E3779B97F4A7C15ULL ^ device * 0xC2B2AE3D27D4EB4FULL;
    mixed ^= mixed >> 29;
    return static_cast<std::size_t>(mixed) & mask;
  }
  // Room in `slotOf_` for `handle`, and in the table for one more entry.
  void MakeRoom(Handle handle);
  // Lays the live entries out afresh, in room for `live` of them.
  void LayOut(std::size_t live);
  void Place(const Slot& entry);

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::vector<Slot> spare_;  // the room the next lay-out goes into
  // The slot of each added handle, kNowhere for the others.
  std::vector<std::uint32_t> slotOf_;
  std::size_t live_ = 0;
  std::size_t used_ = 0;  // live slots and those left by closed files
};

}  // namespace morvalen::machine
