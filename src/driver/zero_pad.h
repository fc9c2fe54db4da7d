// ZeroPad: the digits of a test file's name.
#pragma once

#include <cstdint>

#include "core/text_value.h"

namespace morvalen {

struct Runtime;

// The trimmed number text of `value` with "0" bytes in front up to `width`
// bytes: ZeroPad(42, 3) is "042", ZeroPad(-5, 3) is "0-5". Raises 5 when the
// trimmed text is longer than the width; 14. While it runs, ZeroPad is the
// current procedure, so its errors are reported inside its own code.
Text ZeroPad(Runtime& rt, std::int16_t value, std::int16_t width);

}  // namespace morvalen
