// The characters of the names the record files take: the bytes a name may
// not hold, the plain bytes of a name or an extension, their upper case, and
// the reading of a short name in one pass.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace morvalen::path_chars {

// The characters a name component may not hold, besides those below 20h.
inline constexpr std::string_view kRefusedNameChars = "\"+,:;<=>[]|";

inline constexpr std::size_t kMaxNameChars = 8;
inline constexpr std::size_t kMaxExtensionChars = 3;

constexpr bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

constexpr char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Every byte a name component may not hold, by value: the test is made for
// each character of every path.
inline constexpr std::array<bool, 256> kRefused = [] {
  std::array<bool, 256> refused{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) refused[byte] = true;
  for (const char c : kRefusedNameChars) refused[static_cast<unsigned char>(c)] = true;
  return refused;
}();

constexpr bool IsRefused(char c) {
  return kRefused[static_cast<unsigned char>(c)];
}

// The bytes that are simply part of a component's name or extension: not a
// separator, a dot, a wildcard or a refused byte.
inline constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0; byte < plain.size(); ++byte) plain[byte] = !kRefused[byte];
  for (const char c : {'\\', '/', '.', '*', '?'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

constexpr bool IsPlain(char c) {
  return kPlain[static_cast<unsigned char>(c)];
}

// The longest short name: eight characters, a dot and three more.
inline constexpr std::size_t kMaxShortNameChars = kMaxNameChars + 1 + kMaxExtensionChars;

// Each byte as it goes into the name part or the extension of a short name:
// a plain byte upper-cased, 0 for any other byte (no plain byte is 0).
inline constexpr std::array<char, 256> kShortNameBytes = [] {
  std::array<char, 256> bytes{};
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    if (kPlain[byte]) bytes[byte] = ToUpper(static_cast<char>(byte));
  }
  return bytes;
}();

// A short name as it reads: upper-cased, and where its dot is (its size when
// it has none).
struct ShortName {
  std::array<char, kMaxShortNameChars> chars;
  std::size_t size = 0;
  std::size_t dot = 0;

  std::string_view Chars() const { return std::string_view(chars.data(), size); }
};

// Reads `name` into `out` when it is a short name of plain characters: one
// to eight of them, then a dot with up to three more or none. Such a name
// reads as it is written, upper-cased. False for any other name. The name is
// read and upper-cased in one pass, inline: the name of every file opened
// or deleted is read here.
[[gnu::always_inline]] inline bool ReadShortName(std::string_view name, ShortName& out) {
  const std::size_t size = name.size();
  if (size > kMaxShortNameChars) return false;
  const char* const in = name.data();
  char* const chars = out.chars.data();
  std::size_t at = 0;
  for (; at < size; ++at) {
    const char c = kShortNameBytes[static_cast<unsigned char>(in[at])];
    if (c == 0) break;
    chars[at] = c;
  }
  const std::size_t dot = at;
  if (dot == 0 || dot > kMaxNameChars) return false;
  if (dot < size) {
    if (in[dot] != '.' || size - dot - 1 > kMaxExtensionChars) return false;
    chars[dot] = '.';
    for (at = dot + 1; at < size; ++at) {
      const char c = kShortNameBytes[static_cast<unsigned char>(in[at])];
      if (c == 0) return false;
      chars[at] = c;
    }
  }
  out.size = size;
  out.dot = dot;
  return true;
}

}  // namespace morvalen::path_chars
