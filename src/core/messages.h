// The message table: every text the run-time writes, under a 16-bit message
// code. It is compiled into the program in its stored form: the marker
// "<<FMSG>>", then one record after another (code little-endian, the text
// bytes, NUL) in ascending code order, closed by the record FFFFh whose text
// is the single byte FFh.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/message_codes.h"

namespace morvalen {

struct Runtime;

// The stored table, marker and closing record included.
std::span<const std::uint8_t> StoredMessageTable();

// The text of the record with `code` (without its NUL), or none.
std::optional<std::string_view> LookupMessage(std::uint16_t code);

// Writes a message to standard output one byte at a time (DOS 06h). A code
// whose high byte is 0 is an error number and names record 1000h + number; a
// code without a record writes "Unprintable error".
void WriteMessage(Runtime& rt, std::uint16_t code);

// Writes CR LF to standard output the same way.
void WriteLineEnd(Runtime& rt);

}  // namespace morvalen
