// Taking texts from the near data area and giving them back.
#include "core/text_space.h"

#include "core/error_numbers.h"
#include "core/message_codes.h"
#include "core/raise_error.h"

namespace morvalen {

void RaiseOutOfStringSpace(Runtime& rt) {
  RaiseError(rt, error::kOutOfStringSpace);
}

void RaiseStringSpaceCorrupt(Runtime& rt) {
  RaiseError(rt, message::kStringSpaceCorrupt);
}

}  // namespace morvalen
