// The parts of the text operations kept out of line.
#include "driver/text_ops.h"

namespace morvalen::text_ops_detail {

void AssignCopy(Runtime& rt, std::string_view bytes, TextVariable& variable) {
  // The copy is ready before the old text goes, so a variable assigned to
  // itself keeps its bytes.
  Text incoming = NewText(rt, bytes);
  ReleaseChecked(rt, variable.storage());
  variable.storage() = std::move(incoming);
}

}  // namespace morvalen::text_ops_detail
