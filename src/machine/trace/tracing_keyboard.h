// A keyboard that writes a trace line for each BIOS keyboard service it is
// asked for (interrupt 16h: 00h or 10h take, 01h or 11h peek) and passes
// every call on to the keyboard beneath. The function numbers shown are the
// ones for the keyboard the BIOS data report: 10h and 11h for an enhanced
// keyboard (bit 4 of the keyboard flags, looked at only for a model byte of
// FCh or below, or FEh), else 00h and 01h.
//
// A peek may be asked in a loop while nothing changes, so a peek is traced
// only when its answer differs from the last peek traced; a key taken or
// the type-ahead discarded starts afresh (the next peek is traced).
//
// Put in front of the keyboard only while a trace is on.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/trace/trace_log.h"

namespace morvalen::machine {

class TracingKeyboard final : public Keyboard {
 public:
  TracingKeyboard(Keyboard& inner, TraceLog& trace, const BiosData& bios)
      : inner_(inner), trace_(trace), bios_(bios) {}

  std::optional<std::uint16_t> Peek() override;
  std::uint16_t Take() override;
  void DiscardTypeAhead() override;
  void StopAwaiting() override { inner_.StopAwaiting(); }

 private:
  bool Enhanced() const;

  Keyboard& inner_;
  TraceLog& trace_;
  const BiosData& bios_;
  // The answer of the last peek traced; none traced yet when unset.
  std::optional<std::optional<std::uint16_t>> lastPeek_;
};

}  // namespace morvalen::machine
