// The main procedure's static variables. They live for the whole run, from
// the entry into the main procedure, and start at zero: the integers hold 0,
// the texts are empty and the test record is all zero bytes.
#pragma once

#include <array>
#include <cstdint>

#include "core/text_value.h"

namespace morvalen {

inline constexpr std::size_t kTestRecordLength = 36;

struct ProgramVariables {
  std::int16_t fileCount = 0;    // how many files are held open at once
  std::int16_t fileIndex = 0;    // counter of both passes, the file number
  std::int16_t recordIndex = 0;  // counter of the inner loops, the record number
  TextVariable openDigits;       // ZeroPad(fileIndex, 3) while opening
  TextVariable closeDigits;      // the same while closing and deleting
  std::array<std::uint8_t, kTestRecordLength> testRecord{};  // never changed
};

}  // namespace morvalen
