// SpareTextMemory: the host memory of the last long text given back, kept
// for the next long text. A run whose directory is longer than a text object
// holds makes and releases a long name for every file; with the memory kept,
// each name takes it again instead of asking the host for new memory.
#pragma once

#include <cstddef>
#include <memory>

namespace morvalen {

class SpareTextMemory {
 public:
  // The kept memory when it holds at least `needed` bytes (its size in
  // `capacity`); else none, and nothing changes.
  std::unique_ptr<char[]> Take(std::size_t needed, std::size_t& capacity);

  // Keeps `memory` of `capacity` bytes unless more is kept already.
  // (Both out of line: only long texts come here.)
  void Keep(std::unique_ptr<char[]> memory, std::size_t capacity);

 private:
  std::unique_ptr<char[]> memory_;
  std::size_t capacity_ = 0;
};

}  // namespace morvalen
