// The bytes for DOS handle 1 when it is not the console: kept in order and
// written to the host descriptor in batches (when the batch is full, before
// a key is awaited, at exit). A failed or short write is remembered and
// otherwise unnoticed. A signal that ends or stops the process writes out
// the batch (WriteOutNow) and notes how much of it is out, so that the next
// flush, after the process is continued, writes only the rest. A single byte joins the batch
// without a signal section: it is stored before the count that makes it part of the batch, so a
// handler sees the batch either with it or without it. Every other change
// runs inside a signal section.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvalen::machine {

class StdoutBuffer {
 public:
  explicit StdoutBuffer(int fd) : fd_(fd), batch_(kBatch) {}

  // One byte (of 40h or 06h), the common case.
  void Append(std::uint8_t byte) {
    if (!TryAppend(byte)) Append(std::span<const std::uint8_t>(&byte, 1));
  }
  // Adds `byte` when it leaves room in the batch (false, and nothing done,
  // when it would fill the batch: Append writes the batch out then).
  bool TryAppend(std::uint8_t byte) {
    const std::size_t held = held_.load(std::memory_order_relaxed);
    if (held + 1 >= kBatch) return false;
    batch_[held] = byte;
    held_.store(held + 1, std::memory_order_release);
    return true;
  }
  void Append(std::span<const std::uint8_t> bytes);
  void Flush();
  // Writes the batch with plain writes, as a signal handler may, and notes
  // what is out.
  void WriteOutNow() noexcept;
  // True once a write to the descriptor failed or came back short.
  bool failed() const { return failed_; }
  // The host's errno of the first write that failed; 0 when it came back
  // short without one.
  int failureErrno() const { return failureErrno_; }
  bool empty() const { return held_.load(std::memory_order_relaxed) == 0; }

 private:
  static constexpr std::size_t kBatch = 4096;
  void FlushInSection();

  int fd_;
  // Room for a batch at least; a write larger than that is held whole. The
  // first `held_` bytes are the batch; a signal handler reads them. The
  // first `writtenOut_` of them are already out (a signal handler wrote
  // them); only a signal handler raises it, only a flush lowers it.
  std::vector<std::uint8_t> batch_;
  std::atomic<std::size_t> held_{0};
  std::atomic<std::size_t> writtenOut_{0};
  bool failed_ = false;
  int failureErrno_ = 0;
};

}  // namespace morvalen::machine
