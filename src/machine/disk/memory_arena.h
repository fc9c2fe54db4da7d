// The program's memory block (function 4Ah): one block inside 640 KB of
// conventional memory, starting at the program segment prefix. It can grow
// up to the end of conventional memory and shrink to any size.
#pragma once

#include <cstdint>

#include "machine/dos.h"

namespace morvalen::machine {

inline constexpr std::uint32_t kConventionalTop = 0xA000;  // paragraphs: 640 KB

class MemoryArena {
 public:
  // The block of the program segment prefix at `blockSegment`, first as
  // large as it can be.
  explicit MemoryArena(std::uint16_t blockSegment)
      : blockSegment_(blockSegment), size_(Largest()) {}

  DosResult<ResizeOutcome> Resize(std::uint16_t paragraphs) {
    if (paragraphs > Largest()) {
      return DosResult<ResizeOutcome>{true, DosError::kNotEnoughMemory, {Largest()}};
    }
    size_ = paragraphs;
    return DosResult<ResizeOutcome>::Ok(ResizeOutcome{size_});
  }

  std::uint16_t blockSegment() const { return blockSegment_; }
  std::uint16_t size() const { return size_; }
  std::uint16_t Largest() const {
    return blockSegment_ >= kConventionalTop
               ? std::uint16_t{0}
               : static_cast<std::uint16_t>(kConventionalTop - blockSegment_);
  }

 private:
  std::uint16_t blockSegment_;
  std::uint16_t size_;
};

}  // namespace morvalen::machine
