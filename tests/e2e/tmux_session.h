// A terminal for the program: a detached tmux session of 80x25 that runs one
// command, with keys sent to it and its screen read back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace morvalen::e2e {

bool TmuxAvailable();

class TmuxSession {
 public:
  // Starts `command` (run by sh) in a fresh tmux server of its own.
  explicit TmuxSession(const std::string& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The 25 rows of the screen, trailing blanks removed.
  std::vector<std::string> Screen() const;
  // Keys in tmux's names ("Enter", "C-c") or, with `literal`, as text.
  void SendKeys(const std::string& keys, bool literal = false) const;
  // Polls the screen until `ready` holds or the deadline passes; returns
  // whether it held.
  bool WaitForScreen(const std::function<bool(const std::vector<std::string>&)>& ready,
                     std::chrono::milliseconds deadline = std::chrono::seconds(15)) const;

 private:
  std::string Tmux(const std::string& arguments) const;
  std::string socket_;
};

// Polls until `ready` holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds deadline = std::chrono::seconds(15));

}  // namespace morvalen::e2e
