// Running one program to its exit with standard input read from a file and
// standard output written to a file, timed from just before the spawn to the
// moment its exit is collected.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace morvalen::bench {

// The environment of a child: this process's environment without the
// variables whose names start with one of `dropped`, and with the given
// variables set (or replaced).
class ChildEnvironment {
 public:
  ChildEnvironment(std::vector<std::pair<std::string, std::string>> overrides,
                   std::vector<std::string> dropped);
  // The pointers point into the entries: neither copied nor moved.
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

  // A null-terminated array for execve; valid while this object lives.
  char* const* Pointers() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

struct RunOutcome {
  double seconds = 0;  // spawn to collected exit
  int exitCode = -1;   // -1 when the child was ended by a signal
};

// Runs `command` (the program and its arguments) to its end. Throws
// std::runtime_error when it cannot be spawned, Interrupted when the driver
// is asked to stop meanwhile (the child is then ended too).
RunOutcome RunRedirected(const std::vector<std::string>& command,
                         const ChildEnvironment& environment, const std::string& stdinPath,
                         const std::string& stdoutPath);

// The peak resident memory (KB) of the program's own image: the high-water
// mark read when the process is about to exit, under ptrace. The child's
// rusage would not serve: the kernel carries the high-water mark of the
// address space the child had before exec (the driver's) into ru_maxrss.
// Also returns the exit code through `exitCode`.
long PeakResidentKb(const std::string& program, const ChildEnvironment& environment,
                    const std::string& stdinPath, const std::string& stdoutPath, int& exitCode);

}  // namespace morvalen::bench
