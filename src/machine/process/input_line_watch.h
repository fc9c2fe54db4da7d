// What the host gave on standard input, as far as the end of a run needs
// it: whether the input ended, and whether the line it ended in (the bytes
// after the last CR) held a LF. A LF alone does not end a DOS line, so piped
// input written with LF line ends reads as one unfinished line.
#pragma once

#include <cstdint>
#include <span>

namespace morvalen::machine {

class InputLineWatch {
 public:
  // The bytes of one read of standard input; none means its end.
  void Saw(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) ended_ = true;
    for (std::uint8_t byte : bytes) {
      if (byte == '\r') {
        lineHasLineFeed_ = false;
      } else if (byte == '\n') {
        lineHasLineFeed_ = true;
      }
    }
  }

  bool ended() const { return ended_; }
  // The input ended, and the line it ended in held a LF.
  bool endedInLineWithLineFeed() const { return ended_ && lineHasLineFeed_; }

 private:
  bool ended_ = false;
  bool lineHasLineFeed_ = false;
};

}  // namespace morvalen::machine
