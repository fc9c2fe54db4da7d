// The screen's escape sequences for attributes and cursor shapes.
#include "machine/terminal/screen_sequences.h"

namespace morvalen::machine {

void AppendNumber(std::string& out, unsigned value) {
  out += std::to_string(value);
}

std::string AttributeSequence(std::uint8_t attribute) {
  if (attribute == kDefaultAttribute) return "\x1b[0m";
  // PC colours have blue in bit 0 and red in bit 2, ANSI the reverse, so 1 and 4 swap, as do 3 and
  // 6. Attribute 1Eh gives "0;33;44;1".
  static constexpr unsigned kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string s = "\x1b[0;3";
  AppendNumber(s, kAnsi[attribute & 7]);
  s += ";4";
  AppendNumber(s, kAnsi[(attribute >> 4) & 7]);
  if ((attribute & 0x08) != 0) s += ";1";
  if ((attribute & 0x80) != 0) s += ";5";
  s += 'm';
  return s;
}

unsigned ShapeStyle(std::uint16_t shape) {
  const unsigned start = (shape >> 8) & 0x1F;
  const unsigned end = shape & 0x1F;
  // Testing the order first keeps the unsigned difference from wrapping. 0607h gives 3, 0007h
  // gives 1.
  return end >= start && end - start >= 2 ? 1u : 3u;  // blinking block / underline
}

bool Hidden(std::uint16_t shape) {
  return (shape & 0x2000) != 0;
}

}  // namespace morvalen::machine
