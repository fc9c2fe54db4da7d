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
    if (IsRefused(c)) return false;
    if (c != '.') continue;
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
  const std::size_t dot = hostName.find('.');
  const std::string_view name = hostName.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
  if (name.empty() || name.size() > 8) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  for (std::string_view part : {name, extension}) {
    for (char c : part) {
      if (IsRefused(c) || c == ' ' || c == '.' || c == '*' || c == '?') return false;
    }
  }
  return true;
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
