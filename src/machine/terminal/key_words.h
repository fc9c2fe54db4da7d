// The BIOS key words of the keys a terminal can send: the control keys, Alt
// with a typed key, the cursor block and the function keys, each with the
// Shift, Ctrl and Alt forms the enhanced keyboard gives them. A word holds
// the character in its low byte and the scan code in its high byte.
#pragma once

#include <cstdint>

namespace morvalen::machine {

constexpr std::uint16_t KeyWord(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan << 8) | character);
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The modifiers of a sequence's parameter (2 is Shift, 3 Alt, 5 Ctrl, ...);
// below 2, none.
Modifiers ModifiersFromParameter(int parameter);

// The cursor block and its neighbours.
enum class Named { kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn };

// A control byte (below 20h) as its key: Enter, Tab, Backspace, Esc, or Ctrl
// with a letter or a sign.
std::uint16_t ControlKey(std::uint8_t byte);
// Alt with the key of `byte`, as the enhanced keyboard reports it; 0 where it
// reports nothing (Ctrl and Alt with a letter).
std::uint16_t AltKey(std::uint8_t byte);
// A key of the cursor block; Ctrl wins over Alt, and Shift changes nothing.
std::uint16_t NamedKey(Named key, Modifiers m);
// F1 to F12 (number 1..12) with their Shift, Ctrl and Alt forms.
std::uint16_t FunctionKey(int number, Modifiers m);

}  // namespace morvalen::machine
