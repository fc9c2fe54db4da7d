// What the screen asks the host terminal when it starts: its size, and where
// its cursor stands (the answer to a cursor position report), with the keys
// typed before the answer came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/video.h"

namespace morvalen::machine {

struct TextMode {
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
};

// The terminal's size on `fd`, at most 255 columns and 2 to 255 rows; 80x25
// when it reports none.
TextMode QueryMode(int fd);

struct CursorQuery {
  std::optional<ScreenPosition> at;  // none: no answer in time
  std::string typedAhead;            // bytes that came before the answer
};

// Asks the terminal where its cursor is (DSR 6) and reads the answer. Keys
// typed meanwhile arrive before it, in the same form as the keyboard reads
// them; they are kept for the keyboard.
CursorQuery QueryCursor(int outputFd, int inputFd, int timeoutMs);

}  // namespace morvalen::machine
