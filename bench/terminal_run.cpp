#include "terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "interruption.h"

namespace morvalen::bench {

namespace {

// The request "report the cursor position" and the answer a terminal gives
// with the cursor on the last row, first column: the case where every line
// end scrolls.
constexpr std::string_view kPositionRequest = "\x1b[6n";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace

TerminalOutcome RunOnTerminal(const std::string& program, const ChildEnvironment& environment,
                              const TerminalSession& session) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(session.rows);
  size.ws_col = static_cast<unsigned short>(session.columns);
  int master = -1;
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty: " + std::string(std::strerror(errno)));
  if (child == 0) {
    execve(program.c_str(), argv, const_cast<char* const*>(environment.Pointers()));
    _exit(127);
  }

  const std::string answer =
      "\x1b[" + std::to_string(session.rows) + ";1R";  // cursor on the last row
  TerminalOutcome outcome;
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto deadline =
      start + std::chrono::milliseconds(static_cast<long>(session.timeLimitSeconds * 1000));
  auto lastOutput = start;
  // The typed line goes out once the prompt is on the terminal and the
  // program has gone quiet (it is then waiting for keys), or after a longer
  // quiet spell (a prompt drawn cell by cell with
  // cursor moves between the cells does not read as "? "). It is sent again
  // when the program still shows nothing new after it: a program may discard
  // what was typed before it switched the terminal to raw mode.
  bool sent = false;
  std::size_t outputWhenSent = 0;
  auto sentAt = start;
  std::size_t answered = 0;  // position requests answered so far
  char buffer[4096];
  for (;;) {
    auto now = Clock::now();
    if (InterruptSignal() != 0) {
      kill(child, SIGKILL);
      break;
    }
    if (now > deadline) {
      outcome.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    auto silence = now - lastOutput;
    bool prompted = outcome.output.find(session.prompt) != std::string::npos;
    if (!sent && ((prompted && silence > std::chrono::milliseconds(100)) ||
                  silence > std::chrono::milliseconds(500))) {
      WriteAll(master, session.typed);
      sent = true;
      outputWhenSent = outcome.output.size();
      sentAt = now;
    } else if (sent && outcome.output.size() == outputWhenSent &&
               now - sentAt > std::chrono::seconds(2)) {
      WriteAll(master, session.typed);
      sentAt = now;
    }
    pollfd watch{master, POLLIN, 0};
    int ready = poll(&watch, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the last holder of the terminal's slave side is gone
    outcome.output.append(buffer, static_cast<std::size_t>(got));
    lastOutput = Clock::now();

    std::size_t requests = 0;
    for (std::size_t at = outcome.output.find(kPositionRequest); at != std::string::npos;
         at = outcome.output.find(kPositionRequest, at + 1)) {
      ++requests;
    }
    for (; answered < requests; ++answered) WriteAll(master, answer);
  }
  close(master);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ThrowIfInterrupted();
  if (!outcome.timedOut && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

}  // namespace morvalen::bench
