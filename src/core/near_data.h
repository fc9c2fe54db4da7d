// The near data area: the one bounded budget from which both texts and the
// entries of the file table are taken. It counts bytes only; the bytes
// themselves live in ordinary host memory. Released space comes back at once,
// so nothing needs reclaiming before a request is refused.
#pragma once

#include <cstdint>

#include "core/spare_text_memory.h"

namespace morvalen {

// Size of the near data area. The program's data segment is 64 KB: the
// initialised data first (4096 bytes: the 1625-byte message table and the
// run-time's own tables and buffers, the program's variables among them),
// then the 2048-byte stack, then this area up to the segment's end:
// 65536 - 4096 - 2048 = 59392 bytes.
//
// What lives here costs:
//   a text       its length + 4 bytes (length and owner); the empty text 0;
//   a file entry its record length + its normalised path + a few dozen bytes
//                of entry fields (the file table decides the exact figure).
// So 255 files of record length 36 with paths of 128 characters take about
// 50 KB, and a text of 32767 bytes fits beside the names of a run.
inline constexpr std::uint32_t kNearDataCapacity = 0x10000 - 4096 - 2048;

class NearData {
 public:
  explicit NearData(std::uint32_t capacity) : capacity_(capacity) {}

  // Takes `bytes` from the area; false (and nothing taken) when they do not fit.
  bool Take(std::uint32_t bytes) {
    if (bytes > capacity_ - used_) return false;
    used_ += bytes;
    return true;
  }
  // Gives back what Take took. Returns false when more is given back than is
  // in use, which means the bookkeeping is broken.
  bool Give(std::uint32_t bytes) {
    if (bytes > used_) return false;
    used_ -= bytes;
    return true;
  }

  // The host memory a long text gave back, for the next one. It is not
  // counted: the area counts the bytes of texts, not where they are held.
  SpareTextMemory& spareTextMemory() { return spare_; }

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t used() const { return used_; }
  std::uint32_t available() const { return capacity_ - used_; }

 private:
  std::uint32_t capacity_;
  std::uint32_t used_ = 0;
  SpareTextMemory spare_;
};

}  // namespace morvalen
