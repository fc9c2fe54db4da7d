// The PC character set (code page 437): the glyph every byte shows on the
// text screen, as Unicode, and the byte a typed Unicode character stands
// for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvalen::machine {

// The glyph of `byte` as Unicode. Byte 00h shows as a blank.
char32_t Cp437Glyph(std::uint8_t byte);

// The glyph of `byte` encoded as UTF-8 (1 to 3 bytes).
std::string_view Cp437Utf8(std::uint8_t byte);

// The byte whose glyph is `character`, for typed text: printable ASCII and
// the glyph of every byte from 01h to FFh (the smiley gives 01h, the house
// 7Fh). 00h shows as a blank, which is typed as 20h. Control characters and
// characters outside the code page give no byte.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);

}  // namespace morvalen::machine
