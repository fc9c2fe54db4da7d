// A terminal for tests: a tmux server of its own (one socket per session,
// named after the test process and a serial so that parallel test programs
// never share one), one window of a given size running a shell command;
// keys are sent with send-keys and the screen is read with capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace morvalen::testing {

using TerminalScreen = std::vector<std::string>;

class TmuxSession {
 public:
  // Whether tmux can be run at all.
  static bool Available();

  // Starts `command` (run by sh) in a fresh tmux server; `name` goes into the
  // socket's name to tell sessions apart when reading tmux's own files.
  TmuxSession(const std::string& name, const std::string& command, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys in tmux's names ("Enter", "C-t", "Left") or, with `literal`, as
  // text.
  void SendKeys(const std::string& keys, bool literal = false) const;

  // The screen, one string per row (always `rows` of them), trailing blanks
  // cut.
  TerminalScreen Screen() const;

  // A tmux format about the window, e.g. "#{cursor_flag}".
  std::string Query(const std::string& format) const;

  // Whether the window's terminal takes input byte for byte (no line
  // editing): the program waits for a key then, and only then.
  bool ReadsKeys() const;

  // Once the terminal reads keys, types `text` until `done` holds (up to ten
  // times, a second apart): a key prompt discards the keys of its pause, and
  // after a break the terminal reads keys already during that pause.
  // Returns whether `done` came to hold.
  bool TypeUntil(const std::string& text, const std::function<bool()>& done) const;

  // Polls the screen until `ready` holds or the deadline passes; returns
  // whether it held. The second form also gives the last screen seen.
  bool WaitForScreen(const std::function<bool(const TerminalScreen&)>& ready,
                     std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;
  bool WaitForScreen(const std::function<bool(const TerminalScreen&)>& ready,
                     TerminalScreen& screen,
                     std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;

  // `text` quoted for sh.
  static std::string Quote(const std::string& text);

 private:
  // Runs tmux on this session's socket and gives its standard output and
  // whether it succeeded.
  bool Tmux(const std::string& arguments, std::string* output = nullptr) const;

  std::string socket_;  // the server's socket, under the scratch root
  int rows_;
  bool started_ = false;
};

// Polls until `ready` holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds deadline = std::chrono::seconds(15));

// The screen with row numbers, for failure messages.
std::string ScreenText(const TerminalScreen& screen);

}  // namespace morvalen::testing
