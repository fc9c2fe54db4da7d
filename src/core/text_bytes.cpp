// Growing a text's bytes beyond what the object holds.
#include "core/text_bytes.h"

namespace morvalen {

void TextBytes::Grow(std::size_t needed, SpareTextMemory& spare) {
  std::size_t capacity = 0;
  std::unique_ptr<char[]> grown = spare.Take(needed, capacity);
  if (!grown) {
    // Room for half as much again: a name made of a long directory and a
    // few short parts grows once.
    capacity = std::max(needed + needed / 2, 2 * capacity_);
    grown = std::make_unique_for_overwrite<char[]>(capacity);
  }
  std::copy_n(data(), size_, grown.get());
  if (outside_) spare.Keep(std::move(outside_), capacity_);
  outside_ = std::move(grown);
  data_ = outside_.get();
  capacity_ = capacity;
}

}  // namespace morvalen
