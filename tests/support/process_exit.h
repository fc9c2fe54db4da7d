// The end of a run in a test: the machine's exit (DOS 4Ch) throws this
// instead of ending the test program.
#pragma once

#include <cstdint>

namespace morvalen::testing {

struct ProcessExit {
  std::uint8_t code = 0;
};

}  // namespace morvalen::testing
