// The BIOS keyboard (interrupt 16h). A key word holds the character in its
// low byte and the scan code in its high byte; Ctrl-Break is 0000h.
#pragma once

#include <cstdint>
#include <optional>

namespace morvalen::machine {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // 01h / 11h: the next key word, if one is waiting; it stays waiting.
  virtual std::optional<std::uint16_t> Peek() = 0;
  // 00h / 10h: wait for a key and take it.
  virtual std::uint16_t Take() = 0;
  // Discard every key typed ahead (DOS 0Ch).
  virtual void DiscardTypeAhead() = 0;
  // The program awaits no more keys for now (the typed line is in): a host
  // keyboard gives the terminal its own mode back until keys are awaited
  // again.
  virtual void StopAwaiting() {}
};

}  // namespace morvalen::machine
