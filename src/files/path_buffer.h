// PathBuffer: the work area that receives a normalised path. It holds at
// most 128 characters and the NUL that ends them. Opening and deleting both
// fill it; its content is valid until the next file operation.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace morvalen {

inline constexpr std::size_t kPathBufferSize = 129;
inline constexpr std::size_t kMaxPathLength = kPathBufferSize - 1;

using PathBuffer = std::array<char, kPathBufferSize>;

// The path held in the buffer: its bytes up to the first NUL (all of them
// when there is none), the way DOS reads a path.
inline std::string_view PathIn(const PathBuffer& buffer) {
  std::string_view all(buffer.data(), buffer.size());
  return all.substr(0, all.find('\0'));
}

}  // namespace morvalen
