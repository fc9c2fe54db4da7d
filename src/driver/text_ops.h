// The text operations of the test driver. Every text argument is a TextArg:
// a temporary result, which the operation consumes, or a variable or
// constant, which it only reads. Errors are raised, never returned.
#pragma once

#include <cstdint>

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

// The sign position (blank for 0 and more, "-" below 0) and the decimal
// digits without leading zeros: " 0", " 42", "-32768". Raises 14.
Text IntegerText(Runtime& rt, std::int16_t value);

// The text without the blanks (20h only) at its start. Raises 14.
Text TrimLeadingBlanks(Runtime& rt, TextArg text);

// The number of bytes of the text, 0 to 32767.
std::int16_t TextLength(Runtime& rt, TextArg text);

// `count` copies of the first byte of `text`. Raises 5 for an empty text
// (checked first) or a negative count; 14.
Text RepeatFirstChar(Runtime& rt, std::int16_t count, TextArg text);

// `left` followed by `right`. Raises 5 when the result would be longer than
// 32767 bytes (checked before any space is taken); 14.
Text ConcatText(Runtime& rt, TextArg left, TextArg right);

// The variable's previous text is released and it holds the bytes of
// `text`: a temporary is taken over, a variable or constant copied. Raises 14.
void AssignText(Runtime& rt, TextArg text, TextVariable& variable);

// The variable's text is released; the variable is empty.
void ReleaseText(Runtime& rt, TextVariable& variable);

// The value of the first environment entry NAME=value whose name is exactly
// `name` (case counts); the empty text when there is none. Raises 5 for an
// empty name or one holding a blank or "="; 14.
Text EnvironmentValue(Runtime& rt, TextArg name);

}  // namespace morvalen
