#include "e2e/binary_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace morvalen::e2e {
namespace {

int InputFile(const std::string& bytes) {
  char name[] = "/tmp/morvalen-input-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  unlink(name);
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  if (written != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("write input");
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

BinaryResult RunBinary(const BinaryRun& run) {
  const int inputFd = run.inputFd ? *run.inputFd : InputFile(run.input);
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
  std::string binary = MORVALEN_BINARY;
  char* argv[] = {binary.data(), nullptr};

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(inputFd, 0);
    dup2(outputFd, 1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    if (run.handleLimit) {
      rlimit limit{*run.handleLimit, *run.handleLimit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execve(binary.c_str(), argv, envp.data());
    _exit(127);
  }
  if (!run.inputFd) close(inputFd);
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
  return result;
}

}  // namespace morvalen::e2e
