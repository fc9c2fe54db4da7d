// The ItemScanner, type 2.
#include "console/item_scanner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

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

// A sign, if there is one: true for "-".
bool ReadSign(Cursor& in) {
  if (in.Peek() != '+' && in.Peek() != '-') return false;
  const bool negative = in.Peek() == '-';
  in.Advance();
  return negative;
}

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
  const bool negative = ReadSign(in);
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

// The digits of a decimal number: the first kSignificantDigits that count,
// and the power of ten of the last of them.
struct Mantissa {
  std::uint64_t digits = 0;
  int significant = 0;
  int scale = 0;
};

// One digit of the integer part or of the fraction.
void TakeDigit(Mantissa& m, int digit, bool inFraction) {
  if (m.digits == 0 && digit == 0) {
    if (inFraction) --m.scale;  // a leading zero of the fraction
  } else if (m.significant < kSignificantDigits) {
    m.digits = m.digits * 10 + static_cast<std::uint64_t>(digit);
    ++m.significant;
    if (inFraction) --m.scale;
  } else if (!inFraction) {
    ++m.scale;  // further digits only move the decimal point
  }
}

// Digits with at most one point among them, blanks skipped.
Mantissa ReadMantissa(Cursor& in, Number& n) {
  Mantissa m;
  for (;;) {
    in.SkipNumberBlanks();
    const std::uint8_t c = in.Peek();
    if (IsDigit(c)) {
      n.hasDigit = true;
      TakeDigit(m, c - '0', n.hasPoint);
    } else if (c == '.' && !n.hasPoint) {
      n.hasPoint = true;
    } else {
      return m;
    }
    in.Advance();
  }
}

// The exponent after E or D (the letter already taken): a sign and digits,
// blanks skipped, held within kExponentBound.
int ReadExponent(Cursor& in) {
  in.SkipNumberBlanks();
  const bool negative = ReadSign(in);
  int exponent = 0;
  for (;;) {
    in.SkipNumberBlanks();
    if (!IsDigit(in.Peek())) break;
    exponent = exponent * 10 + (in.Peek() - '0');
    if (exponent > kExponentBound) exponent = kExponentBound;
    in.Advance();
  }
  return negative ? -exponent : exponent;
}

// The value of a mantissa that is not 0, as the nearest double; error 6 when
// it is too large for one, 0 when it is too small.
void SetDecimalValue(Number& n, const Mantissa& m, bool negative) {
  char text[48];
  const int length = std::snprintf(text, sizeof text, "%llue%d",
                                   static_cast<unsigned long long>(m.digits), m.scale);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text, text + length, value);
  static_cast<void>(end);
  if (ec == std::errc::result_out_of_range) {
    // Out of range with a scale this small can only be too small.
    if (m.scale + m.significant > 0) {
      n.error = error::kOverflow;
      return;
    }
    value = 0.0;
  } else if (value >= std::numeric_limits<double>::max()) {
    n.error = error::kOverflow;
    return;
  }
  n.value = negative ? -value : value;
}

Number ReadDecimal(Cursor& in) {
  Number n;
  in.SkipNumberBlanks();
  const bool negative = ReadSign(in);
  Mantissa m = ReadMantissa(in, n);
  const std::uint8_t letter = in.PeekUpper();
  if (letter == 'E' || letter == 'D') {
    n.hasExponent = true;
    in.Advance();
    m.scale += ReadExponent(in);
  }
  if (m.digits == 0) return n;  // no mantissa digit, or only zeros: 0
  SetDecimalValue(n, m, negative);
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

// What the type suffix after a number says: % and & take only a whole number
// written without point or exponent that fits their type (13 otherwise); !
// and # take any number.
struct Suffix {
  std::uint16_t error = 0;
  bool isLong = false;  // &
};

Suffix ReadSuffix(Cursor& in, const Number& n, double wide) {
  const bool exact = n.hasDigit && !n.hasPoint && !n.hasExponent;
  Suffix suffix;
  switch (in.Peek()) {
    case '%': {
      const bool fits =
          n.hexOrOctal ? (n.pattern <= 0xFFFF || FitsInteger16(wide)) : FitsInteger16(wide);
      if (!exact || !fits) suffix.error = error::kTypeMismatch;
      break;
    }
    case '&':
      if (!exact || wide < -2147483648.0 || wide > 2147483647.0) {
        suffix.error = error::kTypeMismatch;
      }
      suffix.isLong = true;
      break;
    case '!':
    case '#':
      break;
    default:
      return suffix;
  }
  if (suffix.error == 0) in.Advance();
  return suffix;
}

// The 16-bit value: a hexadecimal or octal pattern of 16 bits as it stands
// (unless & made it long), anything else rounded; none when it does not fit.
std::optional<std::int16_t> Narrow(const Number& n, double wide, bool isLong) {
  if (n.hexOrOctal && n.pattern <= 0xFFFF && !isLong) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n.pattern));
  }
  const double rounded = RoundHalfEven(wide);
  if (!FitsInteger16(rounded)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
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
  const Suffix suffix = ReadSuffix(in, n, wide);
  if (suffix.error != 0) {
    result.error = suffix.error;
    return result;
  }
  const std::optional<std::int16_t> value = Narrow(n, wide, suffix.isLong);
  if (!value) {
    result.error = error::kOverflow;
    return result;
  }
  result.value = *value;

  in.SkipBlanks();
  result.next = in.position();
  result.nextChar = in.PeekUpper();
  return result;
}

}  // namespace morvalen
