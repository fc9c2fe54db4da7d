// The scripted keyboard.
#include "support/scripted_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace morvalen::machine {

void ScriptedKeyboard::Press(std::span<const std::uint16_t> keyWords) {
  for (std::uint16_t key : keyWords) Press(key);
}

void ScriptedKeyboard::Type(std::string_view text, bool enter) {
  // The cast stops a negative char from sign-extending into the scan code byte: E9h becomes 00E9h,
  // not FFE9h.
  for (char c : text) Press(static_cast<std::uint8_t>(c));
  if (enter) Press(keys::kEnter);
}

void ScriptedKeyboard::Pause() {
  // The flag marks the pause, since key word 0 is also a real key, keys::kBreak.
  keys_.push_back(Entry{true, 0});
}

std::size_t ScriptedKeyboard::pending() const {
  return static_cast<std::size_t>(
      std::count_if(keys_.begin(), keys_.end(), [](const Entry& e) { return !e.pause; }));
}

std::optional<std::uint16_t> ScriptedKeyboard::Peek() {
  if (keys_.empty() || keys_.front().pause) return std::nullopt;
  return keys_.front().keyWord;
}

std::uint16_t ScriptedKeyboard::Take() {
  while (!keys_.empty() && keys_.front().pause) keys_.pop_front();
  // Tested after the pauses are dropped, so a script holding nothing but pauses aborts too.
  if (keys_.empty()) {
    std::fputs("ScriptedKeyboard: a key was awaited but the script has no key left\n", stderr);
    std::abort();
  }
  const std::uint16_t key = keys_.front().keyWord;
  keys_.pop_front();
  ++taken_;
  return key;
}

void ScriptedKeyboard::DiscardTypeAhead() {
  while (!keys_.empty() && !keys_.front().pause) keys_.pop_front();
  // Drops the pause that ended the loop; left in place, it would still hide the next key from
  // Peek.
  if (!keys_.empty()) keys_.pop_front();
  ++discards_;
}

}  // namespace morvalen::machine
