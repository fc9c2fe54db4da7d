// What a redirected run writes to standard output: its progress lines and
// its error reports, byte for byte.
#pragma once

#include <string>

namespace morvalen::e2e {

// The places in the program's code of the main procedure's calls that fail
// in these runs: the same in every run and every build.
inline const std::string kInputItemsAddress = "0E6C:003B";
inline const std::string kOpenFileAddress = "0E6C:0095";
inline const std::string kOpenWriteRecordAddress = "0E6C:00A6";
inline const std::string kCloseWriteRecordAddress = "0E6C:00BB";

// The report of an error raised by the main procedure's call at `address`.
inline std::string Report(const std::string& text, const std::string& address) {
  return "\r\n" + text + " in module MORVALEN at address " + address + "\r\n";
}

// The progress lines of files `first` to `last`.
inline std::string ProgressLines(int first, int last) {
  std::string lines;
  for (int i = first; i <= last; ++i) lines += " 36  " + std::to_string(i) + " \r\n";
  return lines;
}

}  // namespace morvalen::e2e
