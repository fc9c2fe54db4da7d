// State that start-up records for termination: the DOS version, the saved
// vectors and break-checking flag. (Filled in with start-up.)
#pragma once

#include <cstdint>

namespace morvalen {

// Size of the near data area, from the layout of the program's data segment:
// 64 KB less the initialised data and the 2048-byte stack. (Fixed with the
// text space.)
inline constexpr std::uint32_t kNearDataCapacity = 60 * 1024;

struct FrameState {};

}  // namespace morvalen
