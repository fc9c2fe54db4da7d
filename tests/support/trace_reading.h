// What a test reads back from the trace of a scripted machine: the calls of
// one service with their counts, the bytes of 06h, the functions asked of
// 0Ch and the sizes asked of 4Ah, each in the order they were made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen::testing {

// The calls whose trace line starts with `head` followed by " count=N"
// ("3Fh read handle=0", "40h write handle=1").
struct CountedCalls {
  int calls = 0;
  std::size_t largest = 0;  // the largest count asked
  std::size_t moved = 0;    // the bytes the calls came back with, in all
};
CountedCalls CountedCallsOf(std::span<const std::string> trace, std::string_view head);

// The bytes written with 06h.
std::string DirectOutputBytes(std::span<const std::string> trace);
// AL of every 0Ch call.
std::vector<std::uint8_t> FlushFunctions(std::span<const std::string> trace);
// The paragraphs asked by every 4Ah call.
std::vector<std::uint16_t> ResizeRequests(std::span<const std::string> trace);
// The bytes that reached standard output (06h and 40h on handle 1) before
// the first 0Ch call, or in all when there was none.
std::size_t OutputBeforeFirstFlush(std::span<const std::string> trace);

}  // namespace morvalen::testing
