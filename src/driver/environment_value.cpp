// EnvironmentValue: the lookup of one variable in the environment block the
// process received from DOS.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "driver/text_ops.h"

namespace morvalen {

namespace {

// Whether `entry` ("NAME=value") is the entry of `name`.
bool Names(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.front() == name.front() && entry[name.size()] == '=' &&
         entry.starts_with(name);
}

}  // namespace

Text EnvironmentValue(Runtime& rt, TextArg name) {
  const std::string_view wanted = name.bytes();
  EnvironmentLookup& last = rt.environment;
  // Both checks come before the block is read. The name looked up last
  // passed them when it was first asked.
  if (wanted.empty()) RaiseError(rt, error::kIllegalFunctionCall);
  const bool sameName = wanted == last.name;
  if (!sameName && std::ranges::any_of(wanted, [](char c) { return c == ' ' || c == '='; }))
    RaiseError(rt, error::kIllegalFunctionCall);

  // The first entry that begins with exactly the name, byte for byte,
  // followed by "=" wins; a missing variable is the empty text.
  const std::span<const std::string> block = rt.dos().Environment();
  if (!sameName || last.block != block.data() || last.entries != block.size()) {
    std::size_t at = 0;
    while (at < block.size() && !Names(block[at], wanted)) ++at;
    last.block = block.data();
    last.entries = block.size();
    last.name.assign(wanted);
    last.entry = at;
  }
  Text result = last.entry < block.size()
                    ? NewText(rt, std::string_view(block[last.entry]).substr(wanted.size() + 1))
                    : Text{};
  ConsumeChecked(rt, name);
  return result;
}

}  // namespace morvalen
