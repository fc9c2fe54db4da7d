/*
 * Makes a FIFO and gathers what the run writes to it. Both waiting loops build on ReadSome, which
 * appends to seen_, so a later search also finds text read earlier.
 */
#include "e2e/trace_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace morvalen::e2e {
namespace {

constexpr auto kPatience = std::chrono::seconds(15);

}  // namespace

TraceFifo::TraceFifo(const std::filesystem::path& path) : path_(path) {
  if (mkfifo(path.c_str(), 0600) != 0) return;
  // O_NONBLOCK lets this open succeed before there is a writer; a blocking one would wait for it.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
}

TraceFifo::~TraceFifo() {
  if (fd_ >= 0) close(fd_);
  std::filesystem::remove(path_);
}

bool TraceFifo::ReadSome() {
  pollfd p{fd_, POLLIN, 0};
  poll(&p, 1, 100);
  char buffer[512];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
  // A read gives 0 when no writer holds the FIFO open, but -1 when one does and has sent nothing.
  return n != 0;
}

bool TraceFifo::ReadUntil(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (seen_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ReadSome();
  }
  return true;
}

bool TraceFifo::ReadToEnd() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (ReadSome()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

}  // namespace morvalen::e2e
