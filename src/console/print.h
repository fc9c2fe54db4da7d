// The print operations: one per item type and separator. An integer prints
// as its sign position (blank or "-"), its digits and one blank; a text as
// its bytes. The item moves to a new line first when it would pass the right
// edge; then the separator follows:
//   NextZone   blanks up to the next 14-column print zone (or a line end when
//              that zone would not leave room for another)
//   Adjacent   nothing
//   EndOfLine  a line end
#pragma once

#include <cstdint>

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

void PrintIntegerNextZone(Runtime& rt, std::int16_t value);
void PrintIntegerAdjacent(Runtime& rt, std::int16_t value);
void PrintIntegerEndOfLine(Runtime& rt, std::int16_t value);

void PrintLongNextZone(Runtime& rt, std::int32_t value);
void PrintLongAdjacent(Runtime& rt, std::int32_t value);
void PrintLongEndOfLine(Runtime& rt, std::int32_t value);

// A temporary text is released once it has been written.
void PrintTextNextZone(Runtime& rt, TextArg text);
void PrintTextAdjacent(Runtime& rt, TextArg text);
void PrintTextEndOfLine(Runtime& rt, TextArg text);

}  // namespace morvalen
