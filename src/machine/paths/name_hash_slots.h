// The entries of one directory listing by a hash of their upper-cased name:
// one flat table of slots (open addressing, linear probing), so that noting
// a name or dropping one takes no memory of the host once the table has
// grown to the directory's size. A slot holds the hash and the entry's index
// in the listing; several entries may share a hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvalen::machine {

// A hash of `name` with a-z taken as A-Z: names equal ignoring the case of
// those letters hash alike (any other byte counts as it is).
std::uint64_t UpperNameHash(std::string_view name);

class NameHashSlots {
 public:
  // Makes room for `count` entries without growing again.
  void Reserve(std::size_t count);
  void Insert(std::uint64_t hash, std::uint32_t index);

  // Calls `visit(index)` for every entry stored under `hash`, in no set
  // order.
  template <typename Visit>
  void ForEach(std::uint64_t hash, Visit&& visit) const {
    if (slots_.empty()) return;
    for (std::size_t at = Home(hash);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.index == kEmpty) return;
      if (slot.hash == hash) visit(slot.index);
    }
  }

  // Drops every entry stored under `hash` for which `drop(index)` is true.
  template <typename Drop>
  void EraseIf(std::uint64_t hash, Drop&& drop) {
    if (slots_.empty()) return;
    for (std::size_t at = Home(hash);;) {
      const Slot& slot = slots_[at];
      if (slot.index == kEmpty) return;
      if (slot.hash == hash && drop(slot.index)) {
        // The slot is filled from behind: look at it again.
        EraseAt(at);
        continue;
      }
      at = (at + 1) & mask_;
    }
  }

  std::size_t size() const { return used_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t index = kEmpty;
  };

  // Where the probe for `hash` starts: the top bits of its product with
  // the golden ratio, so that hashes that differ only in high bits spread.
  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> shift_) & mask_;
  }
  // Empties the slot at `at`, moving back the entries of the same run that
  // would otherwise no longer be found from their home slot.
  void EraseAt(std::size_t at);
  void Grow(std::size_t slots);
  void Place(const Slot& slot);

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t used_ = 0;
};

}  // namespace morvalen::machine
