// The escape sequences that draw the screen's attributes and cursor shapes
// on the host terminal.
#pragma once

#include <cstdint>
#include <string>

namespace morvalen::machine {

// The attribute the terminal is left with: light grey on black.
constexpr std::uint8_t kDefaultAttribute = 0x07;

void AppendNumber(std::string& out, unsigned value);
// SGR for a PC attribute: colours 0-7 in PC order, bright, blink.
std::string AttributeSequence(std::uint8_t attribute);
// The DECSCUSR style of a BIOS cursor shape: a low line is an underline, a
// taller one a block.
unsigned ShapeStyle(std::uint16_t shape);
// True when the shape hides the cursor.
bool Hidden(std::uint16_t shape);

}  // namespace morvalen::machine
