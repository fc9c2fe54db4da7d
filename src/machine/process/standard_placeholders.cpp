#include "machine/process/standard_placeholders.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace morvalen::machine {
namespace {

bool Closed(int fd) {
  return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// Which of the three standard descriptors are closed, asked of all three in
// one call: asking for no event at all, a closed one is the only kind that
// answers (POLLNVAL), and nothing waits. Should the host refuse the call,
// each is asked on its own.
std::array<bool, 3> ClosedStandard() {
  std::array<pollfd, 3> asked{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
  int answered = -1;
  do {
    answered = ::poll(asked.data(), asked.size(), 0);
  } while (answered < 0 && errno == EINTR);
  std::array<bool, 3> closed{};
  for (std::size_t fd = 0; fd < closed.size(); ++fd) {
    closed[fd] = answered < 0 ? Closed(static_cast<int>(fd)) : (asked[fd].revents & POLLNVAL) != 0;
  }
  return closed;
}

}  // namespace

StandardPlaceholders::StandardPlaceholders() {
  const std::array<bool, 3> closed = ClosedStandard();
  for (int fd = 0; fd <= 2; ++fd) {
    const auto slot = static_cast<std::size_t>(fd);
    if (!closed[slot]) continue;
    // The numbers below `fd` are taken by now, so the open gets `fd`
    // itself. /dev/null read-only: reads give end of input, writes EBADF.
    held_[slot] = ::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY) == fd;
  }
  for (int fd = 0; fd <= 1; ++fd) {
    const auto slot = static_cast<std::size_t>(fd);
    terminal_[slot] = !held_[slot] && ::isatty(fd) == 1;
  }
}

StandardPlaceholders::~StandardPlaceholders() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (held_[static_cast<std::size_t>(fd)]) ::close(fd);
  }
}

}  // namespace morvalen::machine
