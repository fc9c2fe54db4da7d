// Writing one record of a file opened in random or byte mode.
#pragma once

#include <cstdint>
#include <span>

namespace morvalen {

struct Runtime;

// Writes `data` (at most the record length) as record `recordNumber` (from
// 1) of file `fileNumber`, straight from the caller's bytes. Failures raise.
void WriteRecord(Runtime& rt, std::int16_t fileNumber, std::int32_t recordNumber,
                 std::span<const std::uint8_t> data);

}  // namespace morvalen
