// The text space: texts are stored in the near data area, and a text that
// does not fit there raises error 14 "Out of string space". Released space
// comes back at once, so nothing is left to reclaim before refusing.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/runtime.h"
#include "core/text_value.h"

namespace morvalen {

// Raises 14 "Out of string space" (out of line: the refusal is rare).
[[noreturn]] void RaiseOutOfStringSpace(Runtime& rt);

// A new text holding `bytes`; the empty text for no bytes. Raises 14 when the
// space cannot hold it (or when it is longer than 32767 bytes).
// (Inline: every text operation that makes a text makes it here.)
inline Text NewText(Runtime& rt, std::string_view bytes) {
  if (bytes.empty()) return Text{};
  if (bytes.size() > static_cast<std::size_t>(kMaxTextLength) ||
      !rt.nearData.Take(TextCost(bytes.size()))) {
    RaiseOutOfStringSpace(rt);
  }
  return Text(rt.nearData, bytes);
}

// The same for a text kept by the caller: the empty `text` becomes the new
// text where it is. Raises 14 as NewText does.
inline void NewTextInto(Runtime& rt, Text& text, std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > static_cast<std::size_t>(kMaxTextLength) ||
      !rt.nearData.Take(TextCost(bytes.size()))) {
    RaiseOutOfStringSpace(rt);
  }
  text.Store(rt.nearData, bytes);
}

// Releases a text, or a temporary argument now that the operation has used
// it. Raises 9000h "String space corrupt" when the space's bookkeeping does
// not agree with the text being released.
// (Made inline: they run for every text an operation uses; the report of a
// broken space is out of line.)
[[noreturn]] void RaiseStringSpaceCorrupt(Runtime& rt);
inline void ReleaseChecked(Runtime& rt, Text& text) {
  if (!text.Release()) RaiseStringSpaceCorrupt(rt);
}
inline void ConsumeChecked(Runtime& rt, TextArg& arg) {
  if (!arg.Consume()) RaiseStringSpaceCorrupt(rt);
}

}  // namespace morvalen
