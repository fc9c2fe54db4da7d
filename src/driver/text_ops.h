// The text operations of the test driver. Every text argument is a TextArg:
// a temporary result, which the operation consumes, or a variable or
// constant, which it only reads. Errors are raised, never returned.
// (Defined here, inline: the program's procedures call them back to back,
// and a call of each is most of what it costs.)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "core/text_value.h"

namespace morvalen {

// The sign position (blank for 0 and more, "-" below 0) and the decimal
// digits without leading zeros: " 0", " 42", "-32768". Raises 14.
Text IntegerText(Runtime& rt, std::int16_t value);

// The text without the blanks (20h only) at its start. Raises 14.
Text TrimLeadingBlanks(Runtime& rt, TextArg text);

// TrimLeadingBlanks of a temporary text that the caller keeps in `text`: the
// result is left there, so nothing of the text moves. The same checks,
// costs, errors and releases as TrimLeadingBlanks(rt, std::move(text)).
void TrimLeadingBlanksInPlace(Runtime& rt, Text& text);

// The number of bytes of the text, 0 to 32767.
std::int16_t TextLength(Runtime& rt, TextArg text);

// `count` copies of the first byte of `text`. Raises 5 for an empty text
// (checked first) or a negative count; 14.
Text RepeatFirstChar(Runtime& rt, std::int16_t count, TextArg text);

// `left` followed by `right`. Raises 5 when the result would be longer than
// 32767 bytes (checked before any space is taken); 14.
Text ConcatText(Runtime& rt, TextArg left, TextArg right);

// ConcatText of a temporary left text that the caller keeps in `left`: the
// result is left there, so nothing of the text moves. The same checks,
// costs, errors and releases as ConcatText(rt, std::move(left), right).
void ConcatOnto(Runtime& rt, Text& left, TextArg right);

// The variable's previous text is released and it holds the bytes of
// `text`: a temporary is taken over, a variable or constant copied. Raises 14.
void AssignText(Runtime& rt, TextArg text, TextVariable& variable);

// The variable's text is released; the variable is empty.
void ReleaseText(Runtime& rt, TextVariable& variable);

// The value of the first environment entry NAME=value whose name is exactly
// `name` (case counts); the empty text when there is none. Raises 5 for an
// empty name or one holding a blank or "="; 14.
Text EnvironmentValue(Runtime& rt, TextArg name);

// The definitions.

inline Text IntegerText(Runtime& rt, std::int16_t value) {
  // The absolute value is formed in 32 bits so that -32768 has its digits.
  std::int32_t magnitude = value < 0 ? -std::int32_t{value} : std::int32_t{value};
  // The sign and at most 5 digits, built from the end. The buffer is wider
  // than that, so that no copy of its bytes can be seen to reach past it.
  std::array<char, 16> digits;
  std::size_t at = digits.size();
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  digits[--at] = value < 0 ? '-' : ' ';
  return NewText(rt, std::string_view(digits.data() + at, digits.size() - at));
}

namespace text_ops_detail {

// The trimmed bytes as a new text, the argument consumed.
inline Text TrimmedCopy(Runtime& rt, TextArg& text, std::size_t first) {
  Text result = first == std::string_view::npos ? Text{} : NewText(rt, text.bytes().substr(first));
  ConsumeChecked(rt, text);
  return result;
}

// A joined text longer than a text may be is refused (5).
inline void RefuseOverlongJoin(Runtime& rt, std::size_t leftLength, std::size_t rightLength) {
  if (leftLength + rightLength > static_cast<std::size_t>(kMaxTextLength)) {
    RaiseError(rt, error::kIllegalFunctionCall);
  }
}

// ConcatText of a temporary left text: it is extended where it lies, and
// only the right text's bytes are taken from the space.
inline Text ExtendedText(Runtime& rt, TextArg& left, TextArg& right) {
  Text result = left.TakeOver();
  if (!result.Append(right.bytes())) RaiseOutOfStringSpace(rt);
  ConsumeChecked(rt, right);
  return result;
}

// ConcatText otherwise: a new text of both, the left bytes taken first and
// the right ones added where they lie, so the whole costs its length + 4 as
// any other text.
inline Text JoinedText(Runtime& rt, TextArg& left, TextArg& right) {
  Text result = NewText(rt, left.bytes().empty() ? right.bytes() : left.bytes());
  if (!left.bytes().empty() && !result.Append(right.bytes())) RaiseOutOfStringSpace(rt);
  ConsumeChecked(rt, left);
  ConsumeChecked(rt, right);
  return result;
}

// Four bytes of `bytes` from `at`, as one word.
inline std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// Whether `name` is `last`, the name looked up last. A name of 4 to 8 bytes
// ("TEMP") is compared as its first and its last four bytes, which overlap
// when it is shorter than 8: two compares without a call.
inline bool SameName(std::string_view name, std::string_view last) {
  if (name.size() != last.size()) return false;
  if (name.size() < 4 || name.size() > 8) return name == last;
  const std::size_t end = name.size() - 4;
  return WordAt(name, 0) == WordAt(last, 0) && WordAt(name, end) == WordAt(last, end);
}

// Finds the first entry of `name` (not empty) in the environment block and
// keeps in rt.environment (EnvironmentLookup) where it stands, or that there
// is none. Raises 5 first for a name holding a blank or "=", unless the name
// is `checked` already.
void LookUpEntry(Runtime& rt, std::string_view name, bool checked);

// AssignText of a variable or constant: a copy of `bytes`. Raises 14.
void AssignCopy(Runtime& rt, std::string_view bytes, TextVariable& variable);

}  // namespace text_ops_detail

inline Text TrimLeadingBlanks(Runtime& rt, TextArg text) {
  const std::size_t first = text.bytes().find_first_not_of(' ');
  return first == 0 && text.temporary() ? text.TakeOver()
                                        : text_ops_detail::TrimmedCopy(rt, text, first);
}

inline void TrimLeadingBlanksInPlace(Runtime& rt, Text& text) {
  const std::size_t first = text.bytes().find_first_not_of(' ');
  if (first == 0) return;
  if (first == std::string_view::npos) {
    // No byte stays: the result is the empty text, and the text is released.
    ReleaseChecked(rt, text);
    return;
  }
  switch (text.DropFront(first)) {
    case Text::Dropped::kDone:
      return;
    case Text::Dropped::kNoRoom:
      RaiseOutOfStringSpace(rt);
    case Text::Dropped::kSpaceCorrupt:
      RaiseStringSpaceCorrupt(rt);
  }
}

inline std::int16_t TextLength(Runtime& rt, TextArg text) {
  const std::int16_t length = text.length();
  ConsumeChecked(rt, text);
  return length;
}

inline Text RepeatFirstChar(Runtime& rt, std::int16_t count, TextArg text) {
  if (text.bytes().empty()) RaiseError(rt, error::kIllegalFunctionCall);
  if (count < 0) RaiseError(rt, error::kIllegalFunctionCall);
  const auto length = static_cast<std::size_t>(count);
  const char first = text.bytes().front();
  // A short run of bytes (a pad) is made on the stack: the whole buffer is
  // filled, a fixed-size store, and the first `length` bytes are taken.
  std::array<char, 16> shortRun;
  shortRun.fill(first);
  Text result = length <= shortRun.size() ? NewText(rt, std::string_view(shortRun.data(), length))
                                          : NewText(rt, std::string(length, first));
  ConsumeChecked(rt, text);
  return result;
}

inline Text ConcatText(Runtime& rt, TextArg left, TextArg right) {
  text_ops_detail::RefuseOverlongJoin(rt, left.bytes().size(), right.bytes().size());
  return left.temporary() && !left.bytes().empty() ? text_ops_detail::ExtendedText(rt, left, right)
                                                   : text_ops_detail::JoinedText(rt, left, right);
}

inline void ConcatOnto(Runtime& rt, Text& left, TextArg right) {
  text_ops_detail::RefuseOverlongJoin(rt, left.bytes().size(), right.bytes().size());
  if (left.empty()) {
    // As ConcatText with an empty left text: a new text of the right bytes,
    // made where the left text is kept (ZeroPad's pad is empty for a number
    // of the full width).
    NewTextInto(rt, left, right.bytes());
  } else if (!left.Append(right.bytes())) {
    RaiseOutOfStringSpace(rt);
  }
  ConsumeChecked(rt, right);
}

inline void AssignText(Runtime& rt, TextArg text, TextVariable& variable) {
  if (text.temporary()) {
    // Taken over. The variable's old text is released first: taking the
    // temporary over takes nothing from the space, and a temporary is never
    // the variable's own text.
    ReleaseChecked(rt, variable.storage());
    text.TakeOverInto(variable.storage());
    return;
  }
  // A variable or constant is copied (out of line: the program assigns
  // only temporaries).
  text_ops_detail::AssignCopy(rt, text.bytes(), variable);
}

inline void ReleaseText(Runtime& rt, TextVariable& variable) {
  ReleaseChecked(rt, variable.storage());
}

inline Text EnvironmentValue(Runtime& rt, TextArg name) {
  const std::string_view wanted = name.bytes();
  if (wanted.empty()) RaiseError(rt, error::kIllegalFunctionCall);
  // The block does not change during a run, so the name looked up last is
  // found where it was (and it passed the check of its bytes then); the
  // block is still compared, so that one handed over anew is searched.
  const EnvironmentLookup& last = rt.environment;
  const bool sameName = text_ops_detail::SameName(wanted, last.name);
  if (!sameName) text_ops_detail::LookUpEntry(rt, wanted, false);
  const std::span<const std::string> block = rt.dos().Environment();
  if (last.block != block.data() || last.entries != block.size()) {
    text_ops_detail::LookUpEntry(rt, wanted, true);
  }
  // A missing variable is the empty text.
  Text result = last.entry < block.size()
                    ? NewText(rt, std::string_view(block[last.entry]).substr(wanted.size() + 1))
                    : Text{};
  ConsumeChecked(rt, name);
  return result;
}

}  // namespace morvalen
