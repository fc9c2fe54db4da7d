// The reading end of a trace FIFO, opened before the run opens its end. A
// test reads the trace until it shows a point of the run, acts there, and
// reads the rest so that the run goes on. The FIFO holds one page, so the
// run is never far past the point when the test acts.
#pragma once

#include <filesystem>
#include <string>

namespace morvalen::e2e {

class TraceFifo {
 public:
  explicit TraceFifo(const std::filesystem::path& path);
  ~TraceFifo();
  TraceFifo(const TraceFifo&) = delete;
  TraceFifo& operator=(const TraceFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Reads the trace until it holds `text`; false after the deadline.
  bool ReadUntil(const std::string& text);
  // Reads the trace until the run closes its end; false after the deadline.
  bool ReadToEnd();
  const std::string& seen() const { return seen_; }

 private:
  // One read, after waiting at most a moment for bytes; false at the end.
  bool ReadSome();

  std::filesystem::path path_;
  int fd_ = -1;
  std::string seen_;
};

}  // namespace morvalen::e2e
