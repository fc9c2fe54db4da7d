// The trace of the machine's services: one line per DOS or BIOS service
// call, naming the function, its inputs and its result, such as
//   3Dh open "C:\TMP\_T001.TMP" mode=02h -> CF error 2
// Lines go to a host file (appended, MORVALEN_TRACE) or are kept in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen::machine {

class TraceLog {
 public:
  TraceLog() = default;  // off
  // Appends to the host file `path` (created if missing); off if it cannot
  // be opened, and then one line on standard error says why.
  static TraceLog ToFile(const std::string& path);
  // Keeps the lines in memory (see lines()).
  static TraceLog InMemory();

  TraceLog(TraceLog&& other) noexcept;
  TraceLog& operator=(TraceLog&& other) noexcept;
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;
  ~TraceLog();

  bool enabled() const { return fd_ >= 0 || inMemory_; }
  void Line(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  int fd_ = -1;
  bool inMemory_ = false;
  std::vector<std::string> lines_;
};

// Pieces of trace lines.
std::string TraceHex(std::uint32_t value, int digits);  // "02h", "80D3h"
std::string TraceQuote(std::string_view text);          // "C:\TMP" with \xNN escapes
std::string TraceBytes(std::string_view bytes, std::size_t shown = 16);  // quoted, cut with "..."

}  // namespace morvalen::machine
