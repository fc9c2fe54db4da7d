/*
 * Drives a private tmux server through shell commands. Starting the session, sending keys and
 * reading the screen all pass through Tmux, which adds the session's socket name and returns what
 * the client prints. WaitForScreen takes a fresh capture on each turn of WaitUntil.
 */
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace morvalen::e2e {
namespace {

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

}  // namespace

bool TmuxAvailable() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TmuxSession::TmuxSession(const std::string& command) {
  static int serial = 0;
  // Process id and serial keep socket names apart between test processes and sessions, so the
  // destructor's kill-server ends this server alone.
  socket_ = "morvalen-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  Tmux("-f /dev/null new-session -d -x 80 -y 25 -s run " + Quote(command));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
}

std::string TmuxSession::Tmux(const std::string& arguments) const {
  return Capture("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

std::vector<std::string> TmuxSession::Screen() const {
  std::vector<std::string> rows;
  std::istringstream lines(Tmux("capture-pane -p -t run"));
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // A failed capture still gives 25 empty rows, so callers can index them.
  rows.resize(25);
  return rows;
}

void TmuxSession::SendKeys(const std::string& keys, bool literal) const {
  Tmux(std::string("send-keys -t run ") + (literal ? "-l " : "") + Quote(keys));
}

bool TmuxSession::WaitForScreen(const std::function<bool(const std::vector<std::string>&)>& ready,
                                std::chrono::milliseconds deadline) const {
  return WaitUntil([&] { return ready(Screen()); }, deadline);
}

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before the clock, so even a zero deadline gets one try.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace morvalen::e2e
