// The text operations on the text space.
#include "driver/text_ops.h"

#include <array>
#include <cstddef>
#include <string>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"

namespace morvalen {

Text IntegerText(Runtime& rt, std::int16_t value) {
  // The absolute value is formed in 32 bits so that -32768 has its digits.
  std::int32_t magnitude = value < 0 ? -std::int32_t{value} : std::int32_t{value};
  std::array<char, 6> digits{};
  std::size_t at = digits.size();
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  digits[--at] = value < 0 ? '-' : ' ';
  return NewText(rt, std::string_view(digits.data() + at, digits.size() - at));
}

Text TrimLeadingBlanks(Runtime& rt, TextArg text) {
  const std::string_view bytes = text.bytes();
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == 0 && text.temporary()) return text.TakeOver();
  Text result = first == std::string_view::npos ? Text{} : NewText(rt, bytes.substr(first));
  ConsumeChecked(rt, text);
  return result;
}

std::int16_t TextLength(Runtime& rt, TextArg text) {
  const std::int16_t length = text.length();
  ConsumeChecked(rt, text);
  return length;
}

Text RepeatFirstChar(Runtime& rt, std::int16_t count, TextArg text) {
  if (text.bytes().empty()) RaiseError(rt, error::kIllegalFunctionCall);
  if (count < 0) RaiseError(rt, error::kIllegalFunctionCall);
  Text result;
  if (count > 0) {
    result = NewText(rt, std::string(static_cast<std::size_t>(count), text.bytes().front()));
  }
  ConsumeChecked(rt, text);
  return result;
}

Text ConcatText(Runtime& rt, TextArg left, TextArg right) {
  const std::size_t total = left.bytes().size() + right.bytes().size();
  if (total > static_cast<std::size_t>(kMaxTextLength)) RaiseError(rt, error::kIllegalFunctionCall);
  if (left.temporary() && !left.bytes().empty()) {
    // A temporary left text is extended where it lies: only the right
    // text's bytes are taken from the space.
    Text result = left.TakeOver();
    if (!result.Append(right.bytes())) RaiseError(rt, error::kOutOfStringSpace);
    ConsumeChecked(rt, right);
    return result;
  }
  // A new text of both: the left bytes taken first, the right ones added
  // where they lie, so the whole costs its length + 4 as any other text.
  Text result = NewText(rt, left.bytes().empty() ? right.bytes() : left.bytes());
  if (!left.bytes().empty() && !result.Append(right.bytes())) {
    RaiseError(rt, error::kOutOfStringSpace);
  }
  ConsumeChecked(rt, left);
  ConsumeChecked(rt, right);
  return result;
}

void AssignText(Runtime& rt, TextArg text, TextVariable& variable) {
  // The new text is ready before the old one goes, so a variable assigned to
  // itself keeps its bytes.
  Text incoming = text.temporary() ? text.TakeOver() : NewText(rt, text.bytes());
  ReleaseChecked(rt, variable.storage());
  variable.storage() = std::move(incoming);
}

void ReleaseText(Runtime& rt, TextVariable& variable) {
  ReleaseChecked(rt, variable.storage());
}

}  // namespace morvalen
