// A keyboard that writes out what DOS holds back for standard output before
// a key is awaited. The line editor waits on the BIOS keyboard, not through
// DOS, so without this the bytes of a prompt for a redirected standard
// output could sit in the buffer while the typist waits for them.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/disk/disk.h"
#include "machine/keyboard.h"

namespace morvalen::machine {

class FlushingKeyboard final : public Keyboard {
 public:
  FlushingKeyboard(Keyboard& inner, HostDos& dos) : inner_(inner), dos_(dos) {}

  // A peek does not wait: nothing is written for it.
  std::optional<std::uint16_t> Peek() override { return inner_.Peek(); }
  std::uint16_t Take() override {
    dos_.FlushOutput();
    return inner_.Take();
  }
  void DiscardTypeAhead() override { inner_.DiscardTypeAhead(); }
  void StopAwaiting() override { inner_.StopAwaiting(); }

 private:
  Keyboard& inner_;
  HostDos& dos_;
};

}  // namespace morvalen::machine
