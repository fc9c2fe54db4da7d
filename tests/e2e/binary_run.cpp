/*
 * Runs the built program in a child process and gathers its exit code, its output and its error
 * text. Input and standard error are unlinked scratch files, while captured output comes through a
 * pipe. The argument and environment arrays are built before the fork, so the child only rewires
 * descriptors, sets limits and calls execve. The parent drains the pipe before it waits, since a
 * child blocked on a full pipe would never exit.
 */
#include "e2e/binary_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace morvalen::e2e {
namespace {

// An unnamed scratch file holding `bytes`, read from its start.
int ScratchFile(const std::string& bytes) {
  std::string name = (testing::ScratchRoot() / "morvalen-run-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  // The open descriptor keeps the file alive without its name, so nothing is left to remove.
  unlink(name.c_str());
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("write input");
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string ReadFromStart(int fd) {
  std::string bytes;
  char buffer[4096];
  // The child wrote through a copy of this descriptor and moved the shared offset; pread with its
  // own position still starts at byte 0.
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

}  // namespace

BinaryResult RunBinary(const BinaryRun& run) {
  const int inputFd = run.inputFd ? *run.inputFd : ScratchFile(run.input);
  const int errorFd = ScratchFile({});
  int pipeFds[2] = {-1, -1};
  int outputFd = -1;
  if (run.output == OutputSink::kDevFull) {
    outputFd = open("/dev/full", O_WRONLY);
  } else {
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    outputFd = pipeFds[1];
    if (run.output == OutputSink::kClosedPipe) {
      close(pipeFds[0]);
      pipeFds[0] = -1;
    }
  }

  std::vector<std::string> entries;
  for (const auto& [name, value] : run.environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = run.launcher;
  arguments.push_back(MORVALEN_BINARY);
  arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
  std::string binary = arguments.front();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(inputFd, 0);
    dup2(outputFd, 1);
    dup2(errorFd, 2);
    // Descriptors the test process had open must not count against the run's handle limit.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (run.closedHandle) close(*run.closedHandle);
    if (chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    if (run.sizeLimit) {
      rlimit limit{*run.sizeLimit, *run.sizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (run.handleLimit) {
      rlimit limit{*run.handleLimit, *run.handleLimit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // A descriptor the caller gave stays open and remains the caller's.
  if (!run.inputFd) close(inputFd);
  // While the parent held this writing end, the read loop below would never see the end of the
  // pipe.
  close(outputFd);

  BinaryResult result;
  if (pipeFds[0] >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.errorOutput = ReadFromStart(errorFd);
  close(errorFd);
  return result;
}

}  // namespace morvalen::e2e
