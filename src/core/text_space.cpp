// Taking texts from the near data area and giving them back.
#include "core/text_space.h"

#include <string>

#include "core/error_numbers.h"
#include "core/message_codes.h"
#include "core/raise_error.h"
#include "core/runtime.h"

namespace morvalen {

namespace {

// Bytes of host buffer a new text gets beyond its own, and the length up to
// which a text needs none.
constexpr std::size_t kExtensionRoom = 16;
const std::size_t kInlineBytes = std::string().capacity();

}  // namespace

Text NewText(Runtime& rt, std::string_view bytes) {
  if (bytes.empty()) return Text{};
  if (bytes.size() > static_cast<std::size_t>(kMaxTextLength) ||
      !rt.nearData.Take(TextCost(bytes.size()))) {
    RaiseError(rt, error::kOutOfStringSpace);
  }
  // A text is often extended by what follows it (a path by a name): a text
  // that needs host memory of its own gets room for that with it, which
  // costs the near data area nothing. A short one is kept in place.
  const std::size_t room = bytes.size() > kInlineBytes ? bytes.size() + kExtensionRoom : 0;
  return Text(rt.nearData, bytes, room);
}

void ReleaseChecked(Runtime& rt, Text& text) {
  if (!text.Release()) RaiseError(rt, message::kStringSpaceCorrupt);
}

void ConsumeChecked(Runtime& rt, TextArg& arg) {
  if (!arg.Consume()) RaiseError(rt, message::kStringSpaceCorrupt);
}

}  // namespace morvalen
