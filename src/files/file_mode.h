// The file modes of an open file, by their codes.
#pragma once

#include <cstdint>

namespace morvalen {

enum class FileMode : std::uint8_t {
  kInput = 1,
  kOutput = 2,
  kRandom = 4,
  kAppend = 8,
  kBinary = 32,  // byte mode: records of one byte, positions in bytes
};

}  // namespace morvalen
