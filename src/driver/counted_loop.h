// The counted loop of the main procedure: the limit is taken once, before
// the body first runs; the counter steps by one in 16-bit arithmetic with no
// overflow check, is stored before each comparison, and is compared with the
// limit as a signed 16-bit number. The loop leaves its counter at the first
// value greater than the limit.
#pragma once

#include <cstdint>

namespace morvalen {

template <typename Body>
void CountedLoop(std::int16_t& counter, std::int16_t start, std::int16_t limit, Body&& body) {
  counter = start;
  if (counter > limit) return;
  for (;;) {
    body();
    counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter) + 1U);
    if (counter > limit) return;
  }
}

}  // namespace morvalen
