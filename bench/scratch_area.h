// The directories and files one benchmark run works in, under the host's
// temporary directory, removed again when the area goes out of scope.
//
//   <base>/EMPTY    a TEMP with nothing in it
//   <base>/BIG      a TEMP holding many unrelated files (filled on demand)
//   <base>/in.*     standard input texts, <base>/out the captured output
//
// The directory names are valid DOS names in upper case, so the program
// reaches them by their exact bytes.
#pragma once

#include <string>

namespace morvalen::bench {

class ScratchArea {
 public:
  ScratchArea();
  ~ScratchArea();
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  const std::string& Base() const { return base_; }
  std::string EmptyDir() const { return base_ + "/EMPTY"; }
  std::string BigDir() const { return base_ + "/BIG"; }
  std::string OutputFile() const { return base_ + "/out"; }

  // A file holding `text`, for standard input; returns its path.
  std::string InputFile(const std::string& label, const std::string& text) const;

  // Fills BIG with `count` unrelated files: half with long lower-case host
  // names, half with valid DOS names that match no test file.
  void FillBig(int count) const;

  // The test files the program leaves in `dir`: none after a complete run.
  // Removes any it finds and returns how many there were.
  int SweepTestFiles(const std::string& dir, int fileCount) const;

  // How many entries `dir` holds (not counting "." and "..").
  static long CountEntries(const std::string& dir);

 private:
  std::string base_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace morvalen::bench
