#include "machine/process/stdout_buffer.h"

#include <unistd.h>

#include <cerrno>

#include "machine/process/host_signals.h"

namespace morvalen::machine {

void StdoutBuffer::Append(std::span<const std::uint8_t> bytes) {
  const SignalSection section;
  if (bytes.size() == 1) {
    pending_.push_back(bytes.front());  // the common case: a byte of 40h or 06h
  } else {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  }
  if (pending_.size() >= kBatch) FlushInSection();
}

void StdoutBuffer::Flush() {
  const SignalSection section;
  FlushInSection();
}

void StdoutBuffer::FlushInSection() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) {
      // A signal waits: what is left stays for it to write out.
      if (SignalWaiting()) break;
      continue;
    }
    if (n <= 0) {
      if (!failed_) failureErrno_ = n < 0 ? errno : 0;
      failed_ = true;
      done = pending_.size();
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

void StdoutBuffer::WriteOutNow() const noexcept {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace morvalen::machine
