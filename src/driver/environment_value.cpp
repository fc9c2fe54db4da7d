// EnvironmentValue: the lookup of one variable in the environment block the
// process received from DOS.
#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Four bytes of `bytes` from `at`, as one word.
std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// Whether `name` is `last`, the name looked up last. A name of 4 to 8 bytes
// ("TEMP") is compared as its first and its last four bytes, which overlap
// when it is shorter than 8: two compares without a call.
bool SameName(std::string_view name, std::string_view last) {
  if (name.size() != last.size()) return false;
  if (name.size() < 4 || name.size() > 8) return name == last;
  const std::size_t end = name.size() - 4;
  return WordAt(name, 0) == WordAt(last, 0) && WordAt(name, end) == WordAt(last, end);
}

}  // namespace

Text EnvironmentValue(Runtime& rt, TextArg name) {
  const std::string_view wanted = name.bytes();
  EnvironmentLookup& last = rt.environment;
  // Both checks come before the block is read. The name looked up last
  // passed them when it was first asked.
  if (wanted.empty()) RaiseError(rt, error::kIllegalFunctionCall);
  const bool sameName = SameName(wanted, last.name);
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
