#include "machine/trace/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/quoted_name.h"

namespace morvalen::machine {
namespace {

// The run goes on without a trace; the user learns why there is none.
void ReportUnusableTrace(const std::string& path, int reason) {
  const std::string line =
      "morvalen: no trace: cannot open " + QuoteName(path) + ": " + std::strerror(reason) + "\n";
  const ssize_t ignored = ::write(2, line.data(), line.size());
  static_cast<void>(ignored);
}

}  // namespace

TraceLog TraceLog::ToFile(const std::string& path) {
  TraceLog log;
  log.fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
  if (log.fd_ < 0) ReportUnusableTrace(path, errno);
  return log;
}

TraceLog TraceLog::InMemory() {
  TraceLog log;
  log.inMemory_ = true;
  return log;
}

TraceLog::TraceLog(TraceLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      inMemory_(std::exchange(other.inMemory_, false)),
      lines_(std::move(other.lines_)) {}

TraceLog& TraceLog::operator=(TraceLog&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    inMemory_ = std::exchange(other.inMemory_, false);
    lines_ = std::move(other.lines_);
  }
  return *this;
}

TraceLog::~TraceLog() {
  if (fd_ >= 0) ::close(fd_);
}

void TraceLog::Line(std::string_view line) {
  if (inMemory_) lines_.emplace_back(line);
  if (fd_ < 0) return;
  std::string text(line);
  text.push_back('\n');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n <= 0) return;  // the trace never stops the run
    done += static_cast<std::size_t>(n);
  }
}

std::string TraceHex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

std::string TraceQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

std::string TraceBytes(std::string_view bytes, std::size_t shown) {
  if (bytes.size() <= shown) return TraceQuote(bytes);
  return TraceQuote(bytes.substr(0, shown)) + "...";
}

}  // namespace morvalen::machine
