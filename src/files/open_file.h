// Opening a file under a file number.
#pragma once

#include <cstdint>

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

// Opens `name` as file `fileNumber` (1..255) in the mode that `modeWord`
// gives, with `recordLength` (-1: none given). A temporary name is released.
// Every failure raises an error; nothing is opened then.
void OpenFile(Runtime& rt, TextArg name, std::int16_t fileNumber, std::int16_t recordLength,
              std::uint16_t modeWord);

}  // namespace morvalen
