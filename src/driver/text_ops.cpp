// The parts of the text operations kept out of line.
#include "driver/text_ops.h"

namespace morvalen::text_ops_detail {

void StoreCopy(Runtime& rt, Text& text, std::string_view bytes) {
  NewTextInto(rt, text, bytes);
}

}  // namespace morvalen::text_ops_detail
