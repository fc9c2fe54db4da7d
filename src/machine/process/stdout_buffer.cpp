/*
 * Collects output bytes and writes them to the descriptor once 4096 are held or a flush is asked
 * for. Append and Flush work inside a SignalSection, so a handler calling WriteOutNow waits until
 * batch and counts agree. WriteOutNow moves no bytes; it advances writtenOut_, where the next
 * flush carries on.
 */
#include "machine/process/stdout_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/process/host_signals.h"

namespace morvalen::machine {

void StdoutBuffer::Append(std::span<const std::uint8_t> bytes) {
  const SignalSection section;
  const std::size_t held = held_.load(std::memory_order_relaxed);
  // Growing may move the storage a handler reads, hence the section. With 4000 held, 200 more need
  // room for 4200, and the flush below follows.
  if (held + bytes.size() > batch_.size()) batch_.resize(held + bytes.size());
  std::copy(bytes.begin(), bytes.end(), batch_.begin() + static_cast<std::ptrdiff_t>(held));
  held_.store(held + bytes.size(), std::memory_order_release);
  if (held + bytes.size() >= kBatch) FlushInSection();
}

void StdoutBuffer::Flush() {
  const SignalSection section;
  FlushInSection();
}

void StdoutBuffer::FlushInSection() {
  const std::size_t held = held_.load(std::memory_order_relaxed);
  std::size_t done = writtenOut_.load(std::memory_order_relaxed);
  while (done < held) {
    const ssize_t n = ::write(fd_, batch_.data() + done, held - done);
    if (n < 0 && errno == EINTR) {
      // A signal waits: what is left stays for it to write out.
      if (SignalWaiting()) break;
      continue;
    }
    if (n <= 0) {
      if (!failed_) failureErrno_ = n < 0 ? errno : 0;
      failed_ = true;
      // Counting the rest as done drops it, so a failing descriptor cannot make the batch grow
      // without end.
      done = held;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A tail left by a waiting signal moves to the front, so writtenOut_ can restart at 0.
  std::copy(batch_.begin() + static_cast<std::ptrdiff_t>(done),
            batch_.begin() + static_cast<std::ptrdiff_t>(held), batch_.begin());
  writtenOut_.store(0, std::memory_order_relaxed);
  held_.store(held - done, std::memory_order_release);
}

void StdoutBuffer::WriteOutNow() noexcept {
  const std::size_t held = held_.load(std::memory_order_acquire);
  std::size_t done = writtenOut_.load(std::memory_order_relaxed);
  while (done < held) {
    const ssize_t n = ::write(fd_, batch_.data() + done, held - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  writtenOut_.store(done, std::memory_order_relaxed);
}

}  // namespace morvalen::machine
