#include "machine/quoted_name.h"

#include <cstdint>

namespace morvalen::machine {
namespace {

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`, or 0 for a byte that must be escaped.
std::size_t PrintableLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0U) != 0x80U) return 0;
    point = (point << 6U) | (next & 0x3FU);
  }
  // Overlong forms, surrogates, values past Unicode and the C1 controls.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
  if (point >= 0x80 && point <= 0x9F) return 0;
  return length;
}

bool NeedsQuoting(std::string_view name) {
  while (!name.empty()) {
    const std::size_t length = PrintableLength(name);
    if (length == 0) return true;
    name.remove_prefix(length);
  }
  return false;
}

// The C escapes of BEL to CR (07h-0Dh), by their letters; other bytes in
// octal.
void AppendEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kLetters = "abtnvfr";
  out.push_back('\\');
  if (byte >= 0x07 && byte <= 0x0D) {
    out.push_back(kLetters[byte - 0x07U]);
    return;
  }
  out.push_back(static_cast<char>('0' + ((byte >> 6U) & 7U)));
  out.push_back(static_cast<char>('0' + ((byte >> 3U) & 7U)));
  out.push_back(static_cast<char>('0' + (byte & 7U)));
}

}  // namespace

std::string QuoteName(std::string_view name) {
  if (!NeedsQuoting(name)) return std::string(name);
  std::string out;
  bool inPlain = false;   // inside '...'
  bool inEscape = false;  // inside $'...'
  auto close = [&] {
    if (inPlain || inEscape) out.push_back('\'');
    inPlain = inEscape = false;
  };
  while (!name.empty()) {
    const std::size_t length = PrintableLength(name);
    if (length == 0) {
      if (!inEscape) {
        close();
        out += "$'";
        inEscape = true;
      }
      AppendEscape(out, static_cast<unsigned char>(name.front()));
      name.remove_prefix(1);
      continue;
    }
    if (name.front() == '\'') {
      // A quote of its own stands outside the quotes, escaped.
      close();
      out += "\\'";
      name.remove_prefix(1);
      continue;
    }
    if (!inPlain) {
      close();
      out.push_back('\'');
      inPlain = true;
    }
    out.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  close();
  return out;
}

}  // namespace morvalen::machine
