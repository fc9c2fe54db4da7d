// State that start-up records for termination: the DOS version, the saved
// vectors and break-checking flag. (Filled in with start-up.)
#pragma once

#include <cstdint>

namespace morvalen {

struct FrameState {
  std::uint8_t dosMajorVersion = 0;
};

}  // namespace morvalen
