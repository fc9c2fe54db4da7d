// Asking the host terminal its size and its cursor's place.
#include "machine/terminal/terminal_probe.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <utility>

#include "machine/terminal/terminal_keyboard.h"

namespace morvalen::machine {

TextMode QueryMode(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {static_cast<std::uint8_t>(std::min<int>(size.ws_col, 255)),
          static_cast<std::uint8_t>(std::clamp<int>(size.ws_row, 2, 255))};
}

namespace {

// The position in a cursor position report "ESC [ r ; c R" (1-based);
// none when `text` is no such report.
std::optional<ScreenPosition> ParseReport(std::string_view text) {
  if (text.size() < 6 || text.substr(0, 2) != "\x1b[" || text.back() != 'R') return std::nullopt;
  std::array<int, 2> numbers{0, 0};
  std::size_t which = 0;
  bool digit = false;
  for (const char c : text.substr(2, text.size() - 3)) {
    if (c >= '0' && c <= '9') {
      numbers[which] = std::min(numbers[which] * 10 + (c - '0'), 1000);
      digit = true;
    } else if (c == ';' && which == 0 && digit) {
      which = 1;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  const auto [row, column] = numbers;
  if (which != 1 || !digit || row < 1 || column < 1 || row > 255 || column > 255) {
    return std::nullopt;
  }
  return ScreenPosition{static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1)};
}

}  // namespace

CursorQuery QueryCursor(int outputFd, int inputFd, int timeoutMs) {
  CursorQuery query;
  if (inputFd < 0 || !::isatty(inputFd)) return query;
  termios saved{};
  if (::tcgetattr(inputFd, &saved) != 0) return query;
  termios mode = ByteInput(saved);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(inputFd, TCSANOW, &mode);
  constexpr std::string_view kAsk = "\x1b[6n";
  std::string bytes;
  if (::write(outputFd, kAsk.data(), kAsk.size()) == static_cast<ssize_t>(kAsk.size())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{inputFd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char c = 0;
      if (::read(inputFd, &c, 1) != 1) break;
      bytes.push_back(c);
      if (c != 'R') continue;
      const std::size_t escape = bytes.rfind('\x1b');
      if (escape == std::string::npos) continue;
      query.at = ParseReport(std::string_view(bytes).substr(escape));
      if (query.at) {
        bytes.resize(escape);
        break;
      }
    }
  }
  ::tcsetattr(inputFd, TCSANOW, &saved);
  query.typedAhead = std::move(bytes);
  return query;
}

}  // namespace morvalen::machine
