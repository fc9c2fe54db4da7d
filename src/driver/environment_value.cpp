// EnvironmentValue's lookup of a name in the environment block the process
// received from DOS (the operation itself is in text_ops.h).
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "driver/text_ops.h"

namespace morvalen::text_ops_detail {

namespace {

// Whether `entry` ("NAME=value") is the entry of `name`.
bool Names(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.front() == name.front() && entry[name.size()] == '=' &&
         entry.starts_with(name);
}

}  // namespace

void LookUpEntry(Runtime& rt, std::string_view name, bool checked) {
  // The check comes before the block is read.
  if (!checked && std::ranges::any_of(name, [](char c) { return c == ' ' || c == '='; }))
    RaiseError(rt, error::kIllegalFunctionCall);
  // The first entry that begins with exactly the name, byte for byte,
  // followed by "=" wins.
  const std::span<const std::string> block = rt.dos().Environment();
  std::size_t at = 0;
  while (at < block.size() && !Names(block[at], name)) ++at;
  EnvironmentLookup& last = rt.environment;
  last.block = block.data();
  last.entries = block.size();
  last.name.assign(name);
  last.entry = at;
}

}  // namespace morvalen::text_ops_detail
