// The near data area: the one bounded budget from which both texts and the
// entries of the file table are taken. It counts bytes only; the bytes
// themselves live in ordinary host memory. Released space comes back at once,
// so nothing needs reclaiming before a request is refused.
#pragma once

#include <cstdint>

namespace morvalen {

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

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t used() const { return used_; }
  std::uint32_t available() const { return capacity_ - used_; }

 private:
  std::uint32_t capacity_;
  std::uint32_t used_ = 0;
};

}  // namespace morvalen
