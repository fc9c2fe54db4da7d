// EnvironmentValue: the lookup of one variable in the environment block the
// process received from DOS.
#include <string>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "driver/text_ops.h"

namespace morvalen {

Text EnvironmentValue(Runtime& rt, TextArg name) {
  const std::string_view wanted = name.bytes();
  // Both checks come before the block is read.
  if (wanted.empty()) RaiseError(rt, error::kIllegalFunctionCall);
  if (wanted.find_first_of(" =") != std::string_view::npos)
    RaiseError(rt, error::kIllegalFunctionCall);

  // The first entry that begins with exactly the name, byte for byte,
  // followed by "=" wins; a missing variable is the empty text.
  Text result;
  for (const std::string& entry : rt.dos().Environment()) {
    const std::string_view bytes = entry;
    if (bytes.size() > wanted.size() && bytes.front() == wanted.front() &&
        bytes[wanted.size()] == '=' && bytes.starts_with(wanted)) {
      result = NewText(rt, bytes.substr(wanted.size() + 1));
      break;
    }
  }
  ConsumeChecked(rt, name);
  return result;
}

}  // namespace morvalen
