#include "machine/paths/dos_names.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace morvalen::machine {
namespace {

constexpr std::string_view kRefused = "\"+,:;<=>[]|";

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every byte a DOS name may not hold, by value: asked of every character of
// every name looked at.
constexpr std::array<bool, 256> kRefusedBytes = [] {
  std::array<bool, 256> refused{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) refused[byte] = true;
  for (const char c : kRefused) refused[static_cast<unsigned char>(c)] = true;
  refused['/'] = true;
  refused['\\'] = true;
  return refused;
}();

bool IsRefused(char c) {
  return kRefusedBytes[static_cast<unsigned char>(c)];
}

// What a byte is to the checks of a whole name, so that each byte costs one
// look-up and the common byte (none of these) costs nothing more.
constexpr std::uint8_t kRefusedKind = 1;  // no DOS name holds it
constexpr std::uint8_t kHiddenKind = 2;   // no name a search shows holds it
constexpr std::uint8_t kDotKind = 4;
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
    if (kRefusedBytes[byte]) kinds[byte] = kRefusedKind | kHiddenKind;
  }
  for (const char c : {' ', '*', '?'}) kinds[static_cast<unsigned char>(c)] = kHiddenKind;
  kinds['.'] = kDotKind;
  return kinds;
}();

std::uint8_t KindOf(char c) {
  return kByteKinds[static_cast<unsigned char>(c)];
}

// The longest name a search shows: eight name characters, the dot and three
// of the extension.
constexpr std::size_t kVisibleNameLimit = 12;

// One field of a search pattern or a name, blank-padded, "*" expanded.
template <std::size_t N>
std::array<char, N> Field(std::string_view text) {
  std::array<char, N> field;
  field.fill(' ');
  std::size_t out = 0;
  for (char c : text) {
    if (out == N) break;
    if (c == '*') {
      while (out < N) field[out++] = '?';
      break;
    }
    field[out++] = UpperChar(c);
  }
  return field;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool HasDosForm(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.') return false;
  bool dot = false;
  for (char c : hostName) {
    const std::uint8_t kind = KindOf(c);
    if (kind == 0) continue;
    if ((kind & kRefusedKind) != 0) return false;
    if ((kind & kDotKind) == 0) continue;
    if (dot) return false;
    dot = true;
  }
  return true;
}

std::string HostNameDosForm(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.') return {};
  // At most eight name characters, the dot and three of the extension.
  std::array<char, 12> form{};
  std::size_t length = 0;
  std::size_t nameChars = 0;
  std::size_t extensionChars = 0;
  bool inExtension = false;
  for (char c : hostName) {
    if (IsRefused(c)) return {};
    if (c == '.') {
      if (inExtension) return {};
      inExtension = true;
      form[length++] = '.';
      continue;
    }
    if (!inExtension && nameChars == 8) {
      inExtension = true;
      form[length++] = '.';
    }
    if (inExtension) {
      if (extensionChars == 3) continue;
      ++extensionChars;
    } else {
      ++nameChars;
    }
    form[length++] = UpperChar(c);
  }
  // A dot with nothing behind it is an empty extension: DOS reads the name
  // without it.
  if (form[length - 1] == '.') --length;
  return std::string(form.data(), length);
}

bool IsVisibleDosName(std::string_view hostName) {
  // One pass finds the dot and any byte a shown name may not hold; a second
  // dot is one of those.
  if (hostName.size() > kVisibleNameLimit) return false;
  std::size_t dot = std::string_view::npos;
  for (std::size_t at = 0; at < hostName.size(); ++at) {
    const std::uint8_t kind = KindOf(hostName[at]);
    if (kind == 0) continue;
    if (kind != kDotKind || dot != std::string_view::npos) return false;
    dot = at;
  }
  const std::size_t nameLength = dot == std::string_view::npos ? hostName.size() : dot;
  if (nameLength == 0 || nameLength > 8) return false;
  if (dot == std::string_view::npos) return true;
  const std::size_t extensionLength = hostName.size() - dot - 1;
  return extensionLength >= 1 && extensionLength <= 3;
}

bool HasWildcard(std::string_view pattern) {
  return std::any_of(pattern.begin(), pattern.end(), [](char c) { return c == '*' || c == '?'; });
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::pair{text, std::string_view{}};
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  const auto [patternName, patternExtension] = split(pattern);
  const auto [nameName, nameExtension] = split(name);
  const auto wantName = Field<8>(patternName);
  const auto wantExtension = Field<3>(patternExtension);
  const auto haveName = Field<8>(nameName);
  const auto haveExtension = Field<3>(nameExtension);
  for (std::size_t i = 0; i < 8; ++i) {
    if (wantName[i] != '?' && wantName[i] != haveName[i]) return false;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (wantExtension[i] != '?' && wantExtension[i] != haveExtension[i]) return false;
  }
  return true;
}

}  // namespace morvalen::machine
