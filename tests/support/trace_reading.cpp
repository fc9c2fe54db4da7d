/*
 * Recovers numbers from a machine's textual call trace so tests can check them. The public
 * functions each scan the trace once from the start, pick lines by their opening text and keep no
 * state between calls. They share one number parser, which yields 0 rather than an error, so a
 * malformed field shows up as a zero value.
 */
#include "support/trace_reading.h"

#include <algorithm>
#include <charconv>

namespace morvalen::testing {
namespace {

// The number written after `key` in `line` (in `base`), or 0.
std::size_t NumberAfter(std::string_view line, std::string_view key, int base = 10) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return 0;
  const std::string_view rest = line.substr(at + key.size());
  std::size_t value = 0;
  // On no digits or overflow from_chars leaves value untouched, hence 0; it takes no "0x" prefix,
  // and stops at the first character that is no digit in the base.
  std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  return value;
}

bool Starts(std::string_view line, std::string_view head) {
  return line.starts_with(head);
}

}  // namespace

CountedCalls CountedCallsOf(std::span<const std::string> trace, std::string_view head) {
  CountedCalls found;
  // Ending the prefix in " count=" keeps "handle=1" from matching "handle=12".
  const std::string prefix = std::string(head) + " count=";
  for (const std::string& line : trace) {
    if (!Starts(line, prefix)) continue;
    ++found.calls;
    found.largest = std::max(found.largest, NumberAfter(line, " count="));
    // "3Fh read handle=0 count=128 -> 5 bytes" raises largest to 128 and adds 5 to moved; without
    // the " bytes" ending only calls and largest change.
    const std::size_t result = line.rfind(" -> ");
    if (result != std::string::npos && line.ends_with(" bytes")) {
      found.moved += NumberAfter(line.substr(result), " -> ");
    }
  }
  return found;
}

std::string DirectOutputBytes(std::span<const std::string> trace) {
  std::string bytes;
  for (const std::string& line : trace) {
    // The value is hexadecimal: "06h output 41" appends 'A'.
    if (Starts(line, "06h output "))
      bytes.push_back(static_cast<char>(NumberAfter(line, "06h output ", 16)));
  }
  return bytes;
}

std::vector<std::uint8_t> FlushFunctions(std::span<const std::string> trace) {
  std::vector<std::uint8_t> functions;
  for (const std::string& line : trace) {
    if (Starts(line, "0Ch ")) {
      functions.push_back(static_cast<std::uint8_t>(NumberAfter(line, ", then ", 16)));
    }
  }
  return functions;
}

std::vector<std::uint16_t> ResizeRequests(std::span<const std::string> trace) {
  std::vector<std::uint16_t> sizes;
  for (const std::string& line : trace) {
    if (Starts(line, "4Ah ")) {
      sizes.push_back(static_cast<std::uint16_t>(NumberAfter(line, "paragraphs=", 16)));
    }
  }
  return sizes;
}

std::size_t OutputBeforeFirstFlush(std::span<const std::string> trace) {
  std::size_t bytes = 0;
  for (const std::string& line : trace) {
    if (Starts(line, "0Ch ")) break;
    if (Starts(line, "06h output ")) ++bytes;
    if (Starts(line, "40h write handle=1 count=")) {
      const std::size_t result = line.rfind(" -> ");
      if (result != std::string::npos) bytes += NumberAfter(line.substr(result), " -> ");
    }
  }
  return bytes;
}

}  // namespace morvalen::testing
