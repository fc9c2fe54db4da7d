/*
 * Passes keyboard calls to inner_ and traces peeks and takes after the answer is known, with
 * Enhanced choosing the function number shown. lastPeek_ ties them together: Peek compares with
 * it, while Take and DiscardTypeAhead clear it.
 */
#include "machine/trace/tracing_keyboard.h"

#include <string>

namespace morvalen::machine {

bool TracingKeyboard::Enhanced() const {
  const bool flagsValid = bios_.modelByte <= 0xFC || bios_.modelByte == 0xFE;
  return flagsValid && (bios_.keyboardFlags & 0x10) != 0;
}

std::optional<std::uint16_t> TracingKeyboard::Peek() {
  const std::optional<std::uint16_t> answer = inner_.Peek();
  // "No key" is stored as a set outer optional around an empty one, so repeated empty peeks write
  // one line.
  if (!lastPeek_ || *lastPeek_ != answer) {
    lastPeek_ = answer;
    trace_.Line("int 16h " + std::string(Enhanced() ? "11h" : "01h") + " peek -> " +
                (answer ? "key " + TraceHex(*answer, 4) : std::string("none")));
  }
  return answer;
}

std::uint16_t TracingKeyboard::Take() {
  const std::uint16_t key = inner_.Take();
  lastPeek_.reset();
  trace_.Line("int 16h " + std::string(Enhanced() ? "10h" : "00h") + " take -> key " +
              TraceHex(key, 4));
  return key;
}

void TracingKeyboard::DiscardTypeAhead() {
  inner_.DiscardTypeAhead();
  lastPeek_.reset();
}

}  // namespace morvalen::machine
