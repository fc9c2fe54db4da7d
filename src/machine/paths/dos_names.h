// What a host file name looks like to DOS: upper case, the 8.3 form of a
// host directory name, whether a name is visible to a directory search, and
// the matching of a DOS search pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace morvalen::machine {

// `\` and `/` both separate the components of a DOS path.
inline bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Where the last separator of `path` stands; npos when there is none.
inline std::size_t LastSeparator(std::string_view path) {
  if (path.empty()) return std::string_view::npos;
  const char* const begin = path.data();
  const auto* const back = static_cast<const char*>(::memrchr(begin, '\\', path.size()));
  const std::size_t after = back == nullptr ? 0 : static_cast<std::size_t>(back - begin) + 1;
  // A slash counts only behind the last backslash.
  if (after < path.size()) {
    const auto* const slash =
        static_cast<const char*>(::memrchr(begin + after, '/', path.size() - after));
    if (slash != nullptr) return static_cast<std::size_t>(slash - begin);
  }
  return back == nullptr ? std::string_view::npos : after - 1;
}

inline bool HasSeparator(std::string_view text) {
  return !text.empty() && (std::memchr(text.data(), '\\', text.size()) != nullptr ||
                           std::memchr(text.data(), '/', text.size()) != nullptr);
}

// a-z changed to A-Z; every other byte unchanged.
std::string UpperAscii(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The DOS form of one host name: a-z upper-cased, at most 8 name characters
// (a ninth one starts the extension behind an inserted dot), at most 3
// extension characters (the rest dropped), no dot behind an empty
// extension ("work." is "WORK"). Empty when the name has no DOS
// form: it starts with a dot, holds a second dot, a character below 20h or
// one that DOS refuses in names. This is the same rule the run-time applies
// to a component of a path it normalises, kept here in small because the
// machine stands beneath the run-time.
std::string HostNameDosForm(std::string_view hostName);
// Whether HostNameDosForm gives `hostName` a form, without making it.
bool HasDosForm(std::string_view hostName);

// True when a directory search shows the host name: a valid 8.3 name as it
// stands (1-8 name characters, optionally a dot and 1-3 extension
// characters), no blank, no wildcard, no refused character, not starting
// with a dot.
bool IsVisibleDosName(std::string_view hostName);

// True when `pattern` contains "*" or "?".
bool HasWildcard(std::string_view pattern);

// DOS wildcard matching of a visible name against one pattern component,
// ignoring case: both are split into an 8-character name field and a
// 3-character extension field, padded with blanks; "*" fills the rest of its
// field with "?", and "?" matches any character, a blank included.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace morvalen::machine
