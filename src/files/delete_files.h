// Deleting the disk files whose names match a name that may hold wildcards.
#pragma once

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

// Deletes every ordinary file that matches `pattern` (a temporary pattern is
// released). None of the matches may be open. Failures raise.
void DeleteFiles(Runtime& rt, TextArg pattern);

}  // namespace morvalen
