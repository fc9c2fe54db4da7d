// Names on the host's line on standard error, quoted as the host's own tools
// quote file names in their messages: a name that holds a control character
// (C0, DEL, C1) or bytes that are not UTF-8 is written in the shell's
// quoting, its printable runs in '...' and the other bytes as $'\NNN' escapes,
// so that the terminal shows it and no byte of it acts on the terminal or
// starts a new line. Any other name is written as it is.
#pragma once

#include <string>
#include <string_view>

namespace morvalen::machine {

std::string QuoteName(std::string_view name);

}  // namespace morvalen::machine
