// Taking texts from the near data area and giving them back.
#include "core/text_space.h"

#include <string>

#include "core/error_numbers.h"
#include "core/message_codes.h"
#include "core/raise_error.h"
#include "core/runtime.h"

namespace morvalen {

Text NewText(Runtime& rt, std::string_view bytes) {
  if (bytes.empty()) return Text{};
  if (bytes.size() > static_cast<std::size_t>(kMaxTextLength) ||
      !rt.nearData.Take(TextCost(bytes.size()))) {
    RaiseError(rt, error::kOutOfStringSpace);
  }
  return Text(rt.nearData, bytes);
}

void RaiseStringSpaceCorrupt(Runtime& rt) {
  RaiseError(rt, message::kStringSpaceCorrupt);
}

}  // namespace morvalen
