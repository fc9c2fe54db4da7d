// Growing a text's bytes beyond what the object holds.
#include "core/text_bytes.h"

namespace morvalen {

void TextBytes::Grow(std::size_t needed) {
  // Room for half as much again: a name made of a long directory and a
  // few short parts grows once.
  const std::size_t capacity = std::max(needed + needed / 2, 2 * capacity_);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy_n(data(), size_, grown.get());
  outside_ = std::move(grown);
  capacity_ = capacity;
}

}  // namespace morvalen
