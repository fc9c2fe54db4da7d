// The exit codes of the ways a run ends.
#pragma once

#include <cstdint>

namespace morvalen {

// A normal end with standard output fully written.
inline constexpr std::uint8_t kExitNormal = 0;
// A normal end, but a write to standard output failed or came back short.
inline constexpr std::uint8_t kExitOutputLost = 1;
// Every end that is neither normal nor the report of a run-time error number:
// a break, a fatal condition, a start-up failure, a fault report, a DOS that
// is too old.
inline constexpr std::uint8_t kExitAbnormal = 255;

// The exit code after the report of `code`: the error number for 1..255,
// kExitAbnormal for every fatal 9xxxh code and start-up failure 98xxh.
constexpr std::uint8_t ReportExitCode(std::uint16_t code) {
  if (code >= 1 && code <= 255) return static_cast<std::uint8_t>(code);
  return kExitAbnormal;
}

}  // namespace morvalen
