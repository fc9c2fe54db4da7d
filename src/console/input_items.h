// Reading typed values: the prompt, one edited line, its conversion into the
// items of a list, and "Redo from start" until the line fits.
//
// The item list: a 16-bit count of items + 1 (little-endian), the input
// flags (bit 0: no "? " after the prompt; bit 1: no line end after the typed
// line), then one type code per item. Type 2, a signed 16-bit integer, is
// the type this program reads; other type codes raise error 5.
#pragma once

#include <cstdint>
#include <span>

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

inline constexpr std::uint8_t kInputNoQuestionMark = 0x01;
inline constexpr std::uint8_t kInputNoLineEnd = 0x02;
inline constexpr std::uint8_t kItemInteger = 2;

// Writes the prompt, reads and converts lines until one fits the list, and
// holds the converted values for the take operations. A temporary prompt is
// released once the line is accepted.
void InputItems(Runtime& rt, TextArg prompt, std::span<const std::uint8_t> itemList);

// Stores the next held value into `variable` (left as it is when no value is
// held).
void TakeInputInteger(Runtime& rt, std::int16_t& variable);

// Releases the held values.
void EndInput(Runtime& rt);

}  // namespace morvalen
