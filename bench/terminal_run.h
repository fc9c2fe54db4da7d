// Running one program on a pseudo-terminal of a given size, as a user at a
// terminal would: the typed line is sent once the program has shown its
// prompt, a cursor position request is answered, and every byte the program
// writes to the terminal is kept.
#pragma once

#include <string>

#include "process_run.h"

namespace morvalen::bench {

struct TerminalSession {
  int rows = 25;
  int columns = 80;
  std::string prompt = "? ";  // the typed line is sent after this appears
  std::string typed;          // e.g. "255\r"
  double timeLimitSeconds = 60;
};

struct TerminalOutcome {
  std::string output;  // every byte read from the terminal's master side
  int exitCode = -1;   // -1 when ended by a signal or by the time limit
  bool timedOut = false;
};

TerminalOutcome RunOnTerminal(const std::string& program, const ChildEnvironment& environment,
                              const TerminalSession& session);

}  // namespace morvalen::bench
