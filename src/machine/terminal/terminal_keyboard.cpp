// The terminal keyboard.
#include "machine/terminal/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace morvalen::machine {

TerminalKeyboard::TerminalKeyboard(int fd, int escapePauseMs)
    : fd_(fd), escapePauseMs_(escapePauseMs) {
  termios mode{};
  if (fd_ >= 0 && ::isatty(fd_) && ::tcgetattr(fd_, &mode) == 0) {
    saved_ = mode;
    // Between waits for keys the terminal keeps its own mode but does not
    // echo: keys typed while the program works would otherwise be drawn
    // into the program's screen. They stay queued, for the next read or for
    // a discard.
    quietMode_ = mode;
    quietMode_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    rawMode_ = ByteInput(mode);
    rawMode_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    rawMode_.c_iflag &= ~static_cast<tcflag_t>(BRKINT);
    rawMode_.c_cc[VMIN] = 1;
    rawMode_.c_cc[VTIME] = 0;
    EnterQuiet();
  }
}

TerminalKeyboard::~TerminalKeyboard() {
  Restore();
}

termios ByteInput(const termios& found) {
  termios mode = found;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  return mode;
}

void TerminalKeyboard::Apply(Mode mode, const termios& settings) {
  const Mode before = mode_.exchange(mode);
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) mode_.store(before);
}

void TerminalKeyboard::EnterRaw() {
  if (mode_.load() == Mode::kRaw || !saved_) return;
  Apply(Mode::kRaw, rawMode_);
}

void TerminalKeyboard::EnterQuiet() {
  if (!saved_) return;
  Apply(Mode::kQuiet, quietMode_);
}

void TerminalKeyboard::Restore() {
  if (saved_) Apply(Mode::kFound, *saved_);
}

void TerminalKeyboard::StopAwaiting() {
  if (mode_.load() == Mode::kRaw) EnterQuiet();
}

void TerminalKeyboard::PutBackNow() const noexcept {
  if (saved_) ::tcsetattr(fd_, TCSANOW, &*saved_);
}

void TerminalKeyboard::ResumeNow() const noexcept {
  if (!saved_) return;
  switch (mode_.load()) {
    case Mode::kRaw:
      ::tcsetattr(fd_, TCSANOW, &rawMode_);
      break;
    case Mode::kQuiet:
      ::tcsetattr(fd_, TCSANOW, &quietMode_);
      break;
    case Mode::kFound:
      break;
  }
}

TerminalKeyboard::ReadResult TerminalKeyboard::ReadBytes(int timeoutMs) {
  if (gone_ || fd_ < 0) {
    gone_ = true;
    return ReadResult::kGone;
  }
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  for (;;) {
    ready = ::poll(&p, 1, timeoutMs);
    if (ready >= 0 || errno != EINTR) break;
    if (interrupted_) interrupted_();
  }
  if (ready == 0) return ReadResult::kNothing;
  std::array<std::uint8_t, 64> bytes{};
  ssize_t n = -1;
  if (ready > 0) {
    do {
      n = ::read(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    gone_ = true;
    return ReadResult::kGone;
  }
  Decode(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(n)));
  return ReadResult::kBytes;
}

void TerminalKeyboard::Decode(std::span<const std::uint8_t> bytes) {
  decoded_.clear();
  for (const std::uint8_t byte : bytes) decoder_.Feed(byte, decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
}

void TerminalKeyboard::TypedAhead(std::string_view bytes) {
  Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size()));
}

void TerminalKeyboard::Fill(bool wait) {
  EnterRaw();
  while (keys_.empty()) {
    // The rest of an unfinished sequence follows at once; nothing within the
    // pause means it was a key of its own (a lone ESC).
    const int timeout = decoder_.Pending() ? escapePauseMs_ : wait ? -1 : 0;
    const ReadResult result = ReadBytes(timeout);
    if (result == ReadResult::kGone) return;
    if (result == ReadResult::kNothing) {
      if (!decoder_.Pending()) return;
      decoded_.clear();
      decoder_.Pause(decoded_);
      keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
    }
  }
}

std::optional<std::uint16_t> TerminalKeyboard::Peek() {
  if (keys_.empty()) Fill(false);
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::uint16_t TerminalKeyboard::Take() {
  if (keys_.empty()) Fill(true);
  if (keys_.empty()) return 0x0000;  // the terminal is gone: Ctrl-Break
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalKeyboard::DiscardTypeAhead() {
  if (fd_ >= 0 && saved_) ::tcflush(fd_, TCIFLUSH);
  keys_.clear();
  decoder_.Reset();
}

}  // namespace morvalen::machine
