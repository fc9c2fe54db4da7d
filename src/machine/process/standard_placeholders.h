// A standard handle (0, 1, 2) closed when the program started stays closed
// for the whole run: its descriptor number is taken by a placeholder, so no
// file the program opens and none of the machine's own descriptors (the
// trace, the terminal, directories, the watch) ever becomes handle 0, 1 or
// 2. Reading a placeholder is end of input; writing it is refused (lost
// output).
//
// What the machine asks of standard input and output at start (are they
// terminals) is asked here once, with the placeholders in place.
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

  // Standard input (0) or output (1) is a terminal; a placeholder is not.
  bool Terminal(int fd) const {
    return fd >= 0 && fd <= 1 && terminal_[static_cast<std::size_t>(fd)];
  }

 private:
  std::array<bool, 3> held_{};
  std::array<bool, 2> terminal_{};
};

}  // namespace morvalen::machine
