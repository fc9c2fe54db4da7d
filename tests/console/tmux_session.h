// A terminal for tests: a tmux server of its own (one socket per session),
// one window of a given size running a shell command; keys are sent with
// send-keys and the screen is read with capture-pane.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace morvalen::testing {

// A number from `low` to `high` that differs between test processes.
inline int UniqueNumber(int low, int high) {
  std::random_device device;
  return std::uniform_int_distribution<int>(low, high)(device);
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class TmuxSession {
 public:
  static bool Available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

  TmuxSession(const std::string& name, const std::string& command, int columns = 80, int rows = 25)
      : socket_("morvalen-" + name + "-" + std::to_string(UniqueNumber(0, 1 << 30))) {
    started_ = Run("new-session -d -s main -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " " + Quote(command)) == 0;
  }
  ~TmuxSession() { Run("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys in tmux's names ("Enter", "C-t", "Left") or literal text with
  // `literal` set.
  void Keys(const std::string& keys, bool literal = false) {
    Run(std::string("send-keys -t main ") + (literal ? "-l " : "") + Quote(keys));
  }

  // The screen, one string per row, trailing blanks cut.
  std::vector<std::string> Screen() {
    const std::string file = "/tmp/" + socket_ + ".screen";
    Run("capture-pane -p -t main > " + file);
    std::ifstream in(file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    std::remove(file.c_str());
    return rows;
  }

  // A tmux format about the window, e.g. "#{cursor_flag}".
  std::string Query(const std::string& format) {
    const std::string file = "/tmp/" + socket_ + ".query";
    Run("display-message -p -t main " + Quote(format) + " > " + file);
    std::string value = ReadFileText(file);
    std::remove(file.c_str());
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
  }

  // Waits until `ready` holds for the screen (at most `seconds`); returns
  // the last screen seen and whether it held.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
               std::vector<std::string>& screen, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      screen = Screen();
      if (ready(screen)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  static std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
      if (c == '\'') {
        quoted += "'\\''";
      } else {
        quoted += c;
      }
    }
    return quoted + "'";
  }

 private:
  int Run(const std::string& arguments) {
    return std::system(("tmux -L " + socket_ + " -f /dev/null " + arguments).c_str());
  }

  std::string socket_;
  bool started_ = false;
};

inline std::string ScreenText(const std::vector<std::string>& screen) {
  std::ostringstream out;
  for (std::size_t i = 0; i < screen.size(); ++i) out << (i + 1) << ": " << screen[i] << "\n";
  return out.str();
}

inline std::string ReadFile(const std::string& path) {
  return ReadFileText(path);
}

}  // namespace morvalen::testing
