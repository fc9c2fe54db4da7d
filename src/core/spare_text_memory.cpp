// Keeping the memory of a long text for the next one.
#include "core/spare_text_memory.h"

#include <utility>

namespace morvalen {

std::unique_ptr<char[]> SpareTextMemory::Take(std::size_t needed, std::size_t& capacity) {
  if (!memory_ || capacity_ < needed) return nullptr;
  capacity = std::exchange(capacity_, 0);
  return std::move(memory_);
}

void SpareTextMemory::Keep(std::unique_ptr<char[]> memory, std::size_t capacity) {
  if (memory_ && capacity_ >= capacity) return;
  memory_ = std::move(memory);
  capacity_ = capacity;
}

}  // namespace morvalen
