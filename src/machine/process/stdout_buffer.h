// The bytes for DOS handle 1 when it is not the console: kept in order and
// written to the host descriptor in batches (when the batch is full, before
// a key is awaited, at exit). A failed or short write is remembered and
// otherwise unnoticed. A signal that ends the process writes out the batch
// (WriteOutNow): the buffer changes only inside signal sections.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvalen::machine {

class StdoutBuffer {
 public:
  explicit StdoutBuffer(int fd) : fd_(fd) {}

  void Append(std::span<const std::uint8_t> bytes);
  void Flush();
  // Writes the batch with plain writes, as a signal handler may.
  void WriteOutNow() const noexcept;
  // True once a write to the descriptor failed or came back short.
  bool failed() const { return failed_; }
  // The host's errno of the first write that failed; 0 when it came back
  // short without one.
  int failureErrno() const { return failureErrno_; }
  bool empty() const { return pending_.empty(); }

 private:
  static constexpr std::size_t kBatch = 4096;
  void FlushInSection();

  int fd_;
  std::vector<std::uint8_t> pending_;
  bool failed_ = false;
  int failureErrno_ = 0;
};

}  // namespace morvalen::machine
