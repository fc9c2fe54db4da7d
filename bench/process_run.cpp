/*
 * Starts one child with its input and output tied to files, waits for it and reports how it ended.
 * The timed path spawns the child and reads the clock on both sides; the memory path forks and
 * traces it instead, stopping it after exec and again just before exit to read its peak. Both take
 * a prepared environment, and both kill the child and throw when an interrupting signal breaks
 * into the wait.
 */
#include "process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "interruption.h"

extern char** environ;

namespace morvalen::bench {

namespace {

// Waits for `child` to end. When the driver is asked to stop meanwhile, the
// child is ended first, so that no run goes on writing into the scratch
// directories while they are removed.
int WaitForEnd(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    if (InterruptSignal() != 0) kill(child, SIGKILL);
  }
  // Checked only after the wait has returned; a run that ended by itself is discarded too once a
  // stop was requested.
  ThrowIfInterrupted();
  return status;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

ChildEnvironment::ChildEnvironment(std::vector<std::pair<std::string, std::string>> overrides,
                                   std::vector<std::string> dropped) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : overrides) {
      // The "=" makes the whole name count: an override of TEMP replaces TEMP=/x but leaves
      // TEMPDIR=/x. The dropped names below match as prefixes instead.
      if (text.starts_with(name + "=")) replaced = true;
    }
    for (const std::string& prefix : dropped) {
      if (text.starts_with(prefix)) replaced = true;
    }
    if (!replaced) entries_.push_back(std::move(text));
  }
  for (const auto& [name, value] : overrides) entries_.push_back(name + "=" + value);
  // Taken only once entries_ is complete: growing the vector moves the strings, and a short string
  // may keep its characters inside itself, so earlier pointers would dangle.
  for (std::string& text : entries_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

RunOutcome RunRedirected(const std::vector<std::string>& command,
                         const ChildEnvironment& environment, const std::string& stdinPath,
                         const std::string& stdoutPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string& program = command.front();

  RunOutcome outcome;
  double start = Now();
  pid_t child = 0;
  int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(),
                            const_cast<char* const*>(environment.Pointers()));
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
  }
  int status = WaitForEnd(child);
  outcome.seconds = Now() - start;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

long PeakResidentKb(const std::string& program, const ChildEnvironment& environment,
                    const std::string& stdinPath, const std::string& stdoutPath, int& exitCode) {
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    int in = open(stdinPath.c_str(), O_RDONLY);
    int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A child that cannot set up its files or exec leaves by _exit with 126 or 127, so the caller
    // sees that exit code and a peak of -1, not an exception.
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    close(in);
    close(out);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(program.c_str(), argv, const_cast<char* const*>(environment.Pointers()));
    _exit(127);
  }
  long peak = -1;
  exitCode = -1;
  bool started = false;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
      if (InterruptSignal() == 0) continue;
      kill(child, SIGKILL);
      // Throws, since the signal is already noted, so `status` is not examined below.
      WaitForEnd(child);
    }
    if (WIFEXITED(status)) {
      exitCode = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int signal = 0;
    if (!started) {
      // The stop right after exec.
      started = true;
      // From here on the kernel also stops the child on its way out, while its address space, and
      // so its VmHWM line, still exists.
      ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream file("/proc/" + std::to_string(child) + "/status");
      std::string line;
      while (std::getline(file, line)) {
        // The prefix is six characters long; from "VmHWM:   7680 kB" std::stol skips the blanks,
        // stops at the unit and gives 7680.
        if (line.starts_with("VmHWM:")) peak = std::stol(line.substr(6));
      }
    } else {
      signal = WSTOPSIG(status);  // passed on to the program
    }
    // Signal 0 resumes the child without delivering the trap of a stop made for tracing; handing
    // SIGTRAP on would kill it by default.
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return peak;
}

}  // namespace morvalen::bench
