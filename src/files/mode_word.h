// ModeWord: the 16-bit mode argument of OpenFile. The low byte is the file
// mode (a FileMode code); bits 8 to 11 the access request; bits 12 to 15 go unchanged into bits
// 4 to 7 of the DOS open mode (the sharing mode).
#pragma once

#include <cstdint>

#include "files/file_mode.h"

namespace morvalen {

enum class AccessRequest : std::uint8_t { kNone = 0, kRead = 1, kWrite = 2, kReadWrite = 3 };

struct ModeWord {
  std::uint16_t word = 0;

  FileMode mode() const { return static_cast<FileMode>(word & 0x00FF); }
  std::uint8_t accessRequest() const { return static_cast<std::uint8_t>((word >> 8) & 0x0F); }
  // The sharing field in its place in the DOS open mode.
  std::uint8_t sharing() const { return static_cast<std::uint8_t>(((word >> 12) & 0x0F) << 4); }
};

}  // namespace morvalen
