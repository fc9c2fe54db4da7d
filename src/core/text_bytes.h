// TextBytes: the bytes of one text, held in the object itself up to
// kInlineBytes (the names and paths of a run, also in a directory six levels
// deep) and in host memory of their own beyond that. A text made, extended
// and released over and over (the name of each file) so takes no host memory
// in the steady state, nor the work of taking and giving it back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "core/spare_text_memory.h"

namespace morvalen {

class TextBytes {
 public:
  static constexpr std::size_t kInlineBytes = 192;  // as a file entry's path
  static constexpr std::size_t kShortBytes = 16;

  TextBytes() = default;
  TextBytes(std::string_view bytes, SpareTextMemory& spare) { Append(bytes, spare); }

  TextBytes(const TextBytes&) = delete;
  TextBytes& operator=(const TextBytes&) = delete;
  TextBytes(TextBytes&& other) noexcept { TakeFrom(other); }
  TextBytes& operator=(TextBytes&& other) noexcept {
    if (this != &other) {
      outside_.reset();
      data_ = inside_.data();
      TakeFrom(other);
    }
    return *this;
  }
  ~TextBytes() = default;

  std::string_view view() const { return std::string_view(data(), size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Beyond what the object holds, the bytes take `spare` memory, or new.
  void Append(std::string_view more, SpareTextMemory& spare) {
    CopyBytes(Extend(more.size(), spare), more);
  }
  // Drops the first `count` bytes, fewer than it holds: the rest moves to
  // the front.
  void DropFront(std::size_t count) {
    char* const at = data();
    if (!outside_ && size_ <= kShortBytes) {
      // A short text (digits) moves by copies of fixed size through a
      // buffer, without a call. The object holds more than count + 16
      // bytes, so the copy stays within it; the bytes past the text's end
      // are copied as they are.
      static_assert(kInlineBytes >= 2 * kShortBytes);
      std::array<char, kShortBytes> rest;
      std::memcpy(rest.data(), at + count, kShortBytes);
      std::memcpy(at, rest.data(), kShortBytes);
    } else {
      std::memmove(at, at + count, size_ - count);
    }
    size_ -= count;
  }

  // Takes the bytes of `other` and leaves it empty. This object holds no
  // host memory of its own (new, moved from, or cleared).
  void TakeFrom(TextBytes& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.outside_) {
      outside_ = std::move(other.outside_);
      data_ = outside_.get();
      other.data_ = other.inside_.data();
    } else {
      // A copy of fixed size without a call: the first 16 bytes for a short
      // text (digits), else the whole buffer; the bytes past the text's end
      // are copied as they are.
      std::memcpy(inside_.data(), other.inside_.data(), kShortBytes);
      if (size_ > kShortBytes) {
        std::memcpy(inside_.data() + kShortBytes, other.inside_.data() + kShortBytes,
                    kInlineBytes - kShortBytes);
      }
    }
    other.size_ = 0;
    other.capacity_ = kInlineBytes;
  }

  // No bytes; host memory of its own goes to `spare`.
  void Clear(SpareTextMemory& spare) {
    if (outside_) {
      spare.Keep(std::move(outside_), capacity_);
      capacity_ = kInlineBytes;
      data_ = inside_.data();
    }
    size_ = 0;
  }

 private:
  // Adds `count` bytes at the end, for Append to write at once.
  std::span<char> Extend(std::size_t count, SpareTextMemory& spare) {
    const std::size_t needed = size_ + count;
    if (needed > capacity_) Grow(needed, spare);
    char* const at = data() + size_;
    size_ = needed;
    return {at, count};
  }

  // Most texts and most parts appended are a few bytes (digits, a suffix):
  // those are copied by moves of fixed size, without a call.
  static void CopyBytes(std::span<char> to, std::string_view from) {
    const std::size_t n = from.size();
    char* const out = to.data();
    const char* const in = from.data();
    if (n >= 8) {
      std::memcpy(out, in, n);
    } else if (n >= 4) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0) {
      out[0] = in[0];
      out[n / 2] = in[n / 2];
      out[n - 1] = in[n - 1];
    }
  }

  char* data() { return data_; }
  const char* data() const { return data_; }

  // Moves the bytes to host memory of their own with room for `needed`:
  // the spare memory when it is large enough, else new (out of line: a
  // run's names mostly fit in the object).
  void Grow(std::size_t needed, SpareTextMemory& spare);

  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineBytes;
  std::unique_ptr<char[]> outside_;
  std::array<char, kInlineBytes> inside_;  // only the first size_ bytes are set
  // Where the bytes are: outside_ when it holds them, else inside_. Kept
  // with them, so that reading a text asks nothing; a move sets it anew.
  // (Declared after inside_, which it points into from the start.)
  char* data_ = inside_.data();
};

}  // namespace morvalen
