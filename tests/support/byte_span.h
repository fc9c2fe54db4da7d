// The bytes of a text as the DOS transfer calls take them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace morvalen::testing {

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace morvalen::testing
