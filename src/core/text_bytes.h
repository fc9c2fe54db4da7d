// TextBytes: the bytes of one text, held in the object itself up to
// kInlineBytes (the names and paths of a run) and in host memory of their own
// beyond that. A text made, extended and released over and over (the name
// of each file) so takes no host memory in the steady state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace morvalen {

class TextBytes {
 public:
  static constexpr std::size_t kInlineBytes = 64;

  TextBytes() = default;
  explicit TextBytes(std::string_view bytes) { Append(bytes); }

  TextBytes(const TextBytes&) = delete;
  TextBytes& operator=(const TextBytes&) = delete;
  TextBytes(TextBytes&& other) noexcept { TakeFrom(other); }
  TextBytes& operator=(TextBytes&& other) noexcept {
    if (this != &other) {
      outside_.reset();
      TakeFrom(other);
    }
    return *this;
  }
  ~TextBytes() = default;

  std::string_view view() const { return std::string_view(data(), size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void Append(std::string_view more) {
    const std::size_t needed = size_ + more.size();
    if (needed > capacity_) Grow(needed);
    std::copy(more.begin(), more.end(), data() + size_);
    size_ = needed;
  }
  // No bytes; host memory of its own is given back.
  void Clear() {
    outside_.reset();
    capacity_ = kInlineBytes;
    size_ = 0;
  }

 private:
  char* data() { return outside_ ? outside_.get() : inside_.data(); }
  const char* data() const { return outside_ ? outside_.get() : inside_.data(); }

  void Grow(std::size_t needed) {
    // Room for half as much again: a name made of a long directory and a
    // few short parts grows once.
    const std::size_t capacity = std::max(needed + needed / 2, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy_n(data(), size_, grown.get());
    outside_ = std::move(grown);
    capacity_ = capacity;
  }

  // Takes the bytes of `other` and leaves it empty.
  void TakeFrom(TextBytes& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.outside_) {
      outside_ = std::move(other.outside_);
    } else {
      // The whole buffer, a copy of fixed size without a call; the bytes
      // past the text's end are copied as they are.
      std::memcpy(inside_.data(), other.inside_.data(), kInlineBytes);
    }
    other.size_ = 0;
    other.capacity_ = kInlineBytes;
  }

  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineBytes;
  std::unique_ptr<char[]> outside_;
  std::array<char, kInlineBytes> inside_;  // only the first size_ bytes are set
};

}  // namespace morvalen
