// What the signal handlers ask of the terminal's screen: plain writes of
// bytes already held, and forgetting what the terminal shows.
#include <unistd.h>

#include <string_view>

#include "machine/terminal/terminal_video.h"

namespace morvalen::machine {
namespace {

void WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void TerminalVideo::WriteOutNow() noexcept {
  if (restored_) return;
  WriteAll(outputFd_, out_);
  bytesWritten_ += out_.size();
  out_.clear();  // keeps its memory
}

void TerminalVideo::WriteRestoreNow() noexcept {
  if (restored_) return;
  WriteAll(outputFd_, RestoreText().view());
}

void TerminalVideo::ForgetTerminalState() noexcept {
  // Others drew on the terminal meanwhile (the shell's job lines): the
  // whole screen is cleared and drawn again, blanks included.
  for (std::size_t i = 0; i < known_.size(); ++i) {
    known_[i] = 0;
    dirty_[i] = 1;
  }
  dirtyFrom_ = 0;
  dirtyTo_ = dirty_.size();
  clearFirst_ = true;
  terminalCursor_.reset();
  regionSet_ = false;
  terminalAttribute_ = 0x07;
  cursorHidden_ = false;
  shapeSet_ = false;
}

}  // namespace morvalen::machine
