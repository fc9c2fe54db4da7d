// The ItemScanner, type 2.
#include "console/item_scanner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace morvalen {

namespace {

constexpr int kSignificantDigits = 18;
// Far beyond the exponents a double can take; keeps the sums in range.
constexpr int kExponentBound = 100000;

class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> line, std::size_t position)
      : line_(line), position_(position) {}

  std::uint8_t Peek() const { return position_ < line_.size() ? line_[position_] : 0; }
  std::uint8_t PeekUpper() const {
    const std::uint8_t c = Peek();
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
  }
  void Advance() {
    if (Peek() != 0) ++position_;
  }
  std::size_t position() const { return position_; }

  // Spaces, tabs and line feeds.
  void SkipBlanks() {
    while (Peek() == 0x20 || Peek() == 0x09 || Peek() == 0x0A) Advance();
  }
  // Inside a decimal number carriage returns count as blanks too.
  void SkipNumberBlanks() {
    while (Peek() == 0x20 || Peek() == 0x09 || Peek() == 0x0A || Peek() == 0x0D) Advance();
  }

 private:
  std::span<const std::uint8_t> line_;
  std::size_t position_;
};

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

int HexValue(std::uint8_t upper) {
  if (IsDigit(upper)) return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// What step 2 found.
struct Number {
  std::uint16_t error = 0;
  bool hexOrOctal = false;
  std::uint32_t pattern = 0;  // hexadecimal or octal
  double value = 0.0;         // decimal
  bool hasDigit = false;
  bool hasPoint = false;
  bool hasExponent = false;
};

Number ReadHexOrOctal(Cursor& in) {
  Number n;
  n.hexOrOctal = true;
  in.Advance();  // "&"
  int base = 8;
  if (in.PeekUpper() == 'H') {
    base = 16;
    in.Advance();
  } else if (in.PeekUpper() == 'O') {
    in.Advance();
  }
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Advance();
  }
  const int shift = base == 16 ? 4 : 3;
  for (;;) {
    const int digit = HexValue(in.PeekUpper());
    if (digit < 0 || digit >= base) break;
    if ((n.pattern >> (32 - shift)) != 0) {
      n.error = error::kOverflow;  // digits beyond 32 bits
      return n;
    }
    n.pattern = (n.pattern << shift) | static_cast<std::uint32_t>(digit);
    n.hasDigit = true;
    in.Advance();
  }
  if (negative) n.pattern = 0u - n.pattern;
  return n;
}

Number ReadDecimal(Cursor& in) {
  Number n;
  bool negative = false;
  in.SkipNumberBlanks();
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Advance();
  }
  std::uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;  // power of ten of the mantissa's last digit
  for (;;) {
    in.SkipNumberBlanks();
    const std::uint8_t c = in.Peek();
    if (IsDigit(c)) {
      const int digit = c - '0';
      n.hasDigit = true;
      if (mantissa == 0 && digit == 0) {
        if (n.hasPoint) --scale;  // a leading zero of the fraction
      } else if (significant < kSignificantDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
        ++significant;
        if (n.hasPoint) --scale;
      } else if (!n.hasPoint) {
        ++scale;  // further digits only move the decimal point
      }
      in.Advance();
    } else if (c == '.' && !n.hasPoint) {
      n.hasPoint = true;
      in.Advance();
    } else {
      break;
    }
  }
  const std::uint8_t letter = in.PeekUpper();
  if (letter == 'E' || letter == 'D') {
    n.hasExponent = true;
    in.Advance();
    in.SkipNumberBlanks();
    bool exponentNegative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
      exponentNegative = in.Peek() == '-';
      in.Advance();
    }
    int exponent = 0;
    for (;;) {
      in.SkipNumberBlanks();
      if (!IsDigit(in.Peek())) break;
      exponent = exponent * 10 + (in.Peek() - '0');
      if (exponent > kExponentBound) exponent = kExponentBound;
      in.Advance();
    }
    scale += exponentNegative ? -exponent : exponent;
  }
  if (mantissa == 0) return n;  // no mantissa digit, or only zeros: 0

  char text[48];
  const int length =
      std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), scale);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text, text + length, value);
  static_cast<void>(end);
  if (ec == std::errc::result_out_of_range) {
    // Out of range with a scale this small can only be too small.
    if (scale + significant > 0) {
      n.error = error::kOverflow;
      return n;
    }
    value = 0.0;
  } else if (value >= std::numeric_limits<double>::max()) {
    n.error = error::kOverflow;
    return n;
  }
  n.value = negative ? -value : value;
  return n;
}

// Nearest integer, halves to the even neighbour.
double RoundHalfEven(double v) {
  const double below = std::floor(v);
  const double fraction = v - below;
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

bool FitsInteger16(double v) {
  return v >= -32768.0 && v <= 32767.0;
}

}  // namespace

ScannedItem ScanInteger(std::span<const std::uint8_t> line, std::size_t position) {
  ScannedItem result;
  Cursor in(line, position);
  in.SkipBlanks();

  const Number n = in.Peek() == '&' ? ReadHexOrOctal(in) : ReadDecimal(in);
  if (n.error != 0) {
    result.error = n.error;
    return result;
  }

  // The value the number stands for when nothing narrows it to 16 bits.
  const double wide =
      n.hexOrOctal ? static_cast<double>(static_cast<std::int32_t>(n.pattern)) : n.value;
  const bool exact = n.hasDigit && !n.hasPoint && !n.hasExponent;
  const std::uint8_t suffix = in.Peek();
  bool longSuffix = false;
  switch (suffix) {
    case '%': {
      const bool fits =
          n.hexOrOctal ? (n.pattern <= 0xFFFF || FitsInteger16(wide)) : FitsInteger16(wide);
      if (!exact || !fits) {
        result.error = error::kTypeMismatch;
        return result;
      }
      in.Advance();
      break;
    }
    case '&':
      if (!exact || wide < -2147483648.0 || wide > 2147483647.0) {
        result.error = error::kTypeMismatch;
        return result;
      }
      longSuffix = true;
      in.Advance();
      break;
    case '!':
    case '#':
      in.Advance();
      break;
    default:
      break;
  }

  if (n.hexOrOctal && n.pattern <= 0xFFFF && !longSuffix) {
    result.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(n.pattern));
  } else {
    const double rounded = RoundHalfEven(wide);
    if (!FitsInteger16(rounded)) {
      result.error = error::kOverflow;
      return result;
    }
    result.value = static_cast<std::int16_t>(rounded);
  }

  in.SkipBlanks();
  result.next = in.position();
  result.nextChar = in.PeekUpper();
  return result;
}

}  // namespace morvalen
