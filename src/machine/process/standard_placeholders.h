// A standard handle (0, 1, 2) closed when the program started stays closed
// for the whole run: its descriptor number is taken by a placeholder, so no
// file the program opens and none of the machine's own descriptors (the
// trace, the terminal, directories, the watch) ever becomes handle 0, 1 or
// 2. Reading a placeholder is end of input; writing it is refused (lost
// output).
#pragma once

#include <array>

namespace morvalen::machine {

class StandardPlaceholders {
 public:
  // Takes every standard descriptor number that is closed now.
  StandardPlaceholders();
  ~StandardPlaceholders();
  StandardPlaceholders(const StandardPlaceholders&) = delete;
  StandardPlaceholders& operator=(const StandardPlaceholders&) = delete;

 private:
  std::array<bool, 3> held_{};
};

}  // namespace morvalen::machine
