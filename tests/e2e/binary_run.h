// Running the built program as a separate process: its environment, its
// standard input and output, its handle limit, and what it leaves behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/host_files.h"

namespace morvalen::e2e {

enum class OutputSink {
  kCaptured,    // a pipe the test reads to its end
  kDevFull,     // /dev/full: every write fails
  kClosedPipe,  // a pipe whose reading end is closed before the run
};

struct BinaryRun {
  std::vector<std::string> arguments;  // after the program's name
  // A program that runs this one (its path first, then its options).
  std::vector<std::string> launcher;
  std::map<std::string, std::string> environment;  // the whole environment
  std::string input;                               // standard input, as a file
  std::optional<int> inputFd;                      // or this descriptor instead
  OutputSink output = OutputSink::kCaptured;
  std::optional<unsigned> handleLimit;  // RLIMIT_NOFILE of the run
  std::optional<unsigned> sizeLimit;    // RLIMIT_FSIZE of the run, in bytes
  std::optional<int> closedHandle;      // 0, 1 or 2, closed when the run starts
  std::filesystem::path workingDirectory = std::filesystem::current_path();

  BinaryRun& Set(const std::string& name, const std::string& value) {
    environment[name] = value;
    return *this;
  }
  BinaryRun& Arguments(std::vector<std::string> given) {
    arguments = std::move(given);
    return *this;
  }
  BinaryRun& Temp(const std::filesystem::path& directory) { return Set("TEMP", directory); }
  BinaryRun& Input(std::string bytes) {
    input = std::move(bytes);
    return *this;
  }
  BinaryRun& InputFrom(int fd) {
    inputFd = fd;
    return *this;
  }
  BinaryRun& Output(OutputSink sink) {
    output = sink;
    return *this;
  }
  BinaryRun& HandleLimit(unsigned limit) {
    handleLimit = limit;
    return *this;
  }
  BinaryRun& FileSizeLimit(unsigned bytes) {
    sizeLimit = bytes;
    return *this;
  }
  BinaryRun& Closing(int handle) {
    closedHandle = handle;
    return *this;
  }
  BinaryRun& In(const std::filesystem::path& directory) {
    workingDirectory = directory;
    return *this;
  }
};

struct BinaryResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string output;
  std::string errorOutput;  // what reached standard error
};

BinaryResult RunBinary(const BinaryRun& run);

// The test's own directories and host files.
using testing::FilesIn;
using testing::TemporaryDirectory;

}  // namespace morvalen::e2e
