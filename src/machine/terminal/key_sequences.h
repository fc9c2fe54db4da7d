// The escape sequences a terminal sends for its keys, as a table: the final
// byte of "ESC [ ..." (CSI) or "ESC O ..." (SS3), or the number of
// "ESC [ n ~", and the key it stands for. The decoder reads the sequence;
// these say which key it was.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/terminal/key_words.h"

namespace morvalen::machine {

// What a sequence stands for: a cursor-block key, a function key (1..12),
// Shift-Tab, or the keypad's Enter.
struct SequenceKey {
  enum class Kind : std::uint8_t { kNamed, kFunction, kShiftTab, kKeypadEnter };
  Kind kind = Kind::kNamed;
  Named named = Named::kUp;  // for kNamed
  int function = 0;          // for kFunction
};

// The key of a CSI sequence by its final byte; nothing when no key ends so.
std::optional<SequenceKey> CsiFinalKey(std::uint8_t final);
// The key of an SS3 sequence by its final byte.
std::optional<SequenceKey> Ss3FinalKey(std::uint8_t final);
// The key of "ESC [ n ~" by its number.
std::optional<SequenceKey> TildeKey(int number);

// The key word of a sequence's key with the modifiers it came with.
std::uint16_t SequenceWord(SequenceKey key, Modifiers m);

}  // namespace morvalen::machine
