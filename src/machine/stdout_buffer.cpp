/*
 * Gathers bytes in pending_ and writes them out once kBatch is reached or Flush is called,
 * retrying interrupted writes.
 */
#include "machine/stdout_buffer.h"

#include <unistd.h>

#include <cerrno>

namespace morvalen::machine {

void StdoutBuffer::Append(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() >= kBatch) Flush();
}

void StdoutBuffer::Flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // After a failed write the unwritten bytes go too; only failed_ tells of them.
  pending_.clear();
}

}  // namespace morvalen::machine
