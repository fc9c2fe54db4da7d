/*
 * Runs a command in a detached tmux session, types into it and reads its screen back as rows of
 * text. Every tmux call is a shell command line built by Tmux and run by Capture, with each
 * variable text passed through Quote. Each session has a server of its own behind its own socket,
 * which the destructor shuts down. As the command runs on its own time, callers poll with the
 * waiting functions instead of expecting a key to take effect at once.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/host_files.h"

namespace morvalen::testing {
namespace {

// Runs `command` through sh and gives its standard output and whether it
// exited with 0.
bool Capture(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t n = 0;
  // Reads to the end even when no output is wanted, so that the command is not cut off by a closed
  // pipe before pclose collects its status.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output != nullptr) output->append(buffer, n);
  }
  return pclose(pipe) == 0;
}

// A serial per test process, for sockets that must differ between the
// sessions of one process.
unsigned NextSerial() {
  static std::atomic<unsigned> serial{0};
  return serial++;
}

}  // namespace

bool TmuxSession::Available() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// The name is cut to 24 characters because the path of a Unix socket may only be about a hundred
// bytes long. Process id and serial keep sessions with equal names apart.
TmuxSession::TmuxSession(const std::string& name, const std::string& command, int columns, int rows)
    : socket_((ScratchRoot() / ("tmux-" + name.substr(0, 24) + "-" + std::to_string(getpid()) +
                                "-" + std::to_string(NextSerial())))
                  .string()),
      rows_(rows) {
  started_ = Tmux("new-session -d -s main -x " + std::to_string(columns) + " -y " +
                  std::to_string(rows) + " " + Quote(command));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  // The server leaves its socket behind.
  unlink(socket_.c_str());
}

bool TmuxSession::Tmux(const std::string& arguments, std::string* output) const {
  // -u: the screen is read back in UTF-8, whatever the locale. SHELL: the
  // server runs each command with the caller's shell, and without SHELL it
  // takes the account's login shell, which for a system account such as
  // nobody refuses to run anything.
  return Capture(
      "SHELL=/bin/sh tmux -u -S " + Quote(socket_) + " -f /dev/null " + arguments + " 2>/dev/null",
      output);
}

void TmuxSession::SendKeys(const std::string& keys, bool literal) const {
  // With -l tmux sends the text character by character; without it, a word such as Enter is taken
  // as the name of a key.
  Tmux(std::string("send-keys -t main ") + (literal ? "-l " : "") + Quote(keys));
}

TerminalScreen TmuxSession::Screen() const {
  std::string captured;
  Tmux("capture-pane -p -t main", &captured);
  TerminalScreen rows;
  std::istringstream lines(captured);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // Pads or cuts to the session's height, so a caller can index every row even when the capture
  // failed and gave nothing.
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

std::string TmuxSession::Query(const std::string& format) const {
  std::string value;
  Tmux("display-message -p -t main " + Quote(format), &value);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

bool TmuxSession::ReadsKeys() const {
  std::string mode;
  // Asks for the settings of the pane's own terminal. A program that reads single keys has turned
  // line mode off, which stty shows as "-icanon".
  if (!Capture("stty -a -F " + Quote(Query("#{pane_tty}")) + " 2>/dev/null", &mode)) return false;
  return mode.find("-icanon") != std::string::npos;
}

// Types up to ten times, waiting about a second after each, so the program may receive the text
// more than once. A condition that already holds sends nothing.
bool TmuxSession::TypeUntil(const std::string& text, const std::function<bool()>& done) const {
  if (!WaitUntil([this] { return ReadsKeys(); })) return false;
  for (int typed = 0; typed < 10; ++typed) {
    if (done()) return true;
    SendKeys(text, true);
    if (WaitUntil(done, std::chrono::seconds(1))) return true;
  }
  return false;
}

bool TmuxSession::WaitForScreen(const std::function<bool(const TerminalScreen&)>& ready,
                                std::chrono::milliseconds deadline) const {
  TerminalScreen screen;
  return WaitForScreen(ready, screen, deadline);
}

bool TmuxSession::WaitForScreen(const std::function<bool(const TerminalScreen&)>& ready,
                                TerminalScreen& screen, std::chrono::milliseconds deadline) const {
  return WaitUntil(
      [&] {
        // Stored before the test, so after a timeout the caller still has the last screen looked
        // at.
        screen = Screen();
        return ready(screen);
      },
      deadline);
}

std::string TmuxSession::Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quoted part, adds an escaped quote and opens a new part: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (ready()) return true;
    // Checked only after the condition, so even a zero deadline tests it once.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

std::string ScreenText(const TerminalScreen& screen) {
  std::ostringstream out;
  for (std::size_t i = 0; i < screen.size(); ++i) out << (i + 1) << ": " << screen[i] << "\n";
  return out.str();
}

}  // namespace morvalen::testing
