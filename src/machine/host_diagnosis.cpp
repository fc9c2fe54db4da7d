/*
 * Turns the facts gathered about a failed run into the one line shown to the user. DiagnosisLine
 * takes a single cause from WhatFailed, then appends the hints whose facts are present, so absent
 * facts simply leave their hint out. NameList shortens the lists of files that stay, using
 * TakeApart and IsNumberedRun to recognise consecutive names. Apart from OpenFileLimit, which asks
 * the host for its limit, the functions work only on what they are passed.
 */
#include "machine/host_diagnosis.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace morvalen::machine {
namespace {

constexpr std::uint16_t kInputPastEnd = 62;

// A name taken apart around its last run of digits: "_T", 16, ".TMP".
struct NumberedName {
  std::string_view prefix;
  std::uint64_t number = 0;
  std::size_t width = 0;
  std::string_view suffix;
};

// For "_T016.TMP" the last digit is at index 4 and the run starts at 2, giving "_T", 16, width 3
// and ".TMP". The views point into the caller's string, which must outlive the result.
std::optional<NumberedName> TakeApart(std::string_view name) {
  const std::size_t last = name.find_last_of("0123456789");
  if (last == std::string_view::npos) return std::nullopt;
  std::size_t first = last;
  while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
  NumberedName parts{name.substr(0, first), 0, last + 1 - first, name.substr(last + 1)};
  // Nine digits at most keep the sum below far from overflow; a longer number makes the name count
  // as unnumbered.
  if (parts.width > 9) return std::nullopt;
  for (char digit : name.substr(first, parts.width)) {
    parts.number = parts.number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return parts;
}

// True when the names count up by one, each like the first but for its
// number.
bool IsNumberedRun(const std::vector<std::string>& names) {
  // The list must not be empty; NameList sees to that.
  std::optional<NumberedName> previous = TakeApart(names.front());
  if (!previous) return false;
  for (std::size_t i = 1; i < names.size(); ++i) {
    const std::optional<NumberedName> next = TakeApart(names[i]);
    // Equal width means "_T009" to "_T010" continues a run, but "_T9" to "_T10" breaks it.
    if (!next || next->prefix != previous->prefix || next->suffix != previous->suffix ||
        next->width != previous->width || next->number != previous->number + 1) {
      return false;
    }
    previous = next;
  }
  return true;
}

// A run-time error by its number; a fatal condition by its message code.
std::string ErrorName(std::uint16_t code) {
  if (code <= 0xFF) return "run-time error " + std::to_string(code);
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[(code >> shift) & 0xF];
  return "fatal error " + hex + "h";
}

// The order ranks the causes: a recorded host call outranks a missing directory, which outranks
// ended input; the bare code is the last resort.
std::string WhatFailed(const DiagnosisFacts& facts) {
  if (facts.failedCall && !facts.failedCall->name.empty()) {
    const FailedHostCall& call = *facts.failedCall;
    std::string what = call.name;
    if (!call.path.empty()) what += " " + call.path;
    if (!call.refusal.empty()) return what + ": refused, " + call.refusal + " stands there";
    return what + ": " + std::strerror(call.hostErrno);
  }
  // A call recorded without a name leaves only the host's reason to print.
  if (facts.failedCall) return std::strerror(facts.failedCall->hostErrno);
  // As the host says it of a path that goes on through a file: "x/".
  if (facts.missingDirectory && facts.notDirectory) {
    return "stat " + *facts.missingDirectory + "/: " + std::strerror(ENOTDIR);
  }
  if (facts.missingDirectory) {
    return "stat " + *facts.missingDirectory + ": " + std::strerror(ENOENT);
  }
  if (facts.errorCode == kInputPastEnd && facts.inputEnded) {
    return "standard input ended before a CR ended the line";
  }
  return ErrorName(facts.errorCode) + ", no host call failed";
}

std::optional<std::string> LimitHint(const DiagnosisFacts& facts) {
  if (!facts.failedCall) return std::nullopt;
  if (facts.failedCall->hostErrno == ENFILE) return "the host's table of open files is full";
  // Unlike ENFILE, EMFILE concerns this process's own limit, so without a finite one there is
  // nothing to tell.
  if (facts.failedCall->hostErrno != EMFILE || !facts.openFileLimit) return std::nullopt;
  std::string hint = "ulimit -n is " + std::to_string(*facts.openFileLimit);
  if (facts.traceOpen) hint += ", one of them taken by the trace file";
  return hint;
}

}  // namespace

std::string NameList(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  // Two names are always written out; only the ends of a longer run appear.
  if (names.size() >= 3 && IsNumberedRun(names)) return names.front() + ".." + names.back();
  std::string list = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) list += ", " + names[i];
  return list;
}

std::string DiagnosisLine(const DiagnosisFacts& facts) {
  std::string line = "morvalen: " + WhatFailed(facts);
  auto add = [&line](const std::string& hint) { line += "; " + hint; };
  if (const std::optional<std::string> limit = LimitHint(facts)) add(*limit);
  if (facts.missingDirectory && facts.temp && !facts.dosDirectory.empty()) {
    add("TEMP is " + *facts.temp + ", which DOS reads as " + facts.dosDirectory);
  }
  if (facts.errorCode == kInputPastEnd && facts.inputEndedInLineWithLineFeed) {
    // The doubled backslash prints as one, leaving \r for the shell's printf to interpret.
    add("lines of piped input end with CR: printf '50\\r'");
  }
  if (facts.unsetTempRoot) {
    add("TEMP is unset, so the test files go to the root of drive C:, " + *facts.unsetTempRoot);
  }
  for (const KeptFiles& kept : facts.kept) {
    add(NameList(kept.names) + (kept.names.size() == 1 ? " stays in " : " stay in ") +
        kept.directory);
  }
  return line;
}

std::optional<std::uint64_t> OpenFileLimit() {
  rlimit limit{};
  // A failed query and an unlimited setting look alike to the caller: no number.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace morvalen::machine
