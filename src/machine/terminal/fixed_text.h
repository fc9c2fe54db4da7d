// Text built in place, without taking memory from the heap: what a signal
// handler may put together before it writes it out.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace morvalen::machine {

template <std::size_t Capacity>
class FixedText {
 public:
  // Bytes past the capacity are dropped.
  void Append(std::string_view text) noexcept {
    for (const char c : text) {
      if (size_ == Capacity) return;
      bytes_[size_++] = c;
    }
  }
  void AppendNumber(unsigned value) noexcept {
    std::array<char, 10> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Append(std::string_view(&digits[--count], 1));
  }
  std::string_view view() const noexcept { return {bytes_.data(), size_}; }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace morvalen::machine
