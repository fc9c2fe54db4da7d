// The ItemScanner for a signed 16-bit integer item of a typed line.
//
// Accepted forms: decimal (sign, digits, point and fraction, exponent with E
// or D; blanks inside are skipped), "&H" hexadecimal and "&O" or "&" octal
// (a sign may follow the prefix), each with an optional type suffix % & ! #.
// The result is rounded to the nearest integer, halves to even.
//
// The scanner itself raises nothing: it reports the error number (6
// "Overflow" or 13 "Type mismatch") and the console input raises it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error_numbers.h"

namespace morvalen {

struct ScannedItem {
  std::uint16_t error = 0;  // 0, error::kOverflow or error::kTypeMismatch
  std::int16_t value = 0;
  // The scan position after the item and the blanks that follow it, and the
  // character there, upper-cased (0 at the end of the line).
  std::size_t next = 0;
  std::uint8_t nextChar = 0;
};

// Scans one item from `line` at `position`. The line ends at its first NUL
// byte or at the end of the span.
ScannedItem ScanInteger(std::span<const std::uint8_t> line, std::size_t position);

}  // namespace morvalen
