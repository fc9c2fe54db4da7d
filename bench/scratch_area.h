// The one scratch root a benchmark run works in, below $MORVALEN_BENCH_DIR,
// else $TMPDIR, else /tmp, removed with everything in it when the area goes
// out of scope (also when a failure or an interrupt unwinds the driver).
//
//   <root>/io/in.*   standard input texts, <root>/io/out the captured output
//   <root>/...       the TEMP directories of the shapes (temp_shapes.h) and
//                    2,000 unrelated entries beside them
//
// The root's own name is a short upper-case DOS name, so that the path above
// a shape adds nothing of its own to what the shape is about.
#pragma once

#include <string>

namespace morvalen::bench {

// How many unrelated entries a TEMP's parent holds.
constexpr int kParentEntries = 2000;

class ScratchArea {
 public:
  ScratchArea();
  ~ScratchArea();
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  const std::string& Root() const { return root_; }
  std::string OutputFile() const { return root_ + "/io/out"; }

  // A file holding `text`, for standard input; returns its path.
  std::string InputFile(const std::string& label, const std::string& text) const;

 private:
  std::string root_;
};

// Fills `dir` with kParentEntries unrelated entries as a working directory
// has them: files with long lower-case names, files with DOS names, and
// directories.
void FillWithUnrelatedEntries(const std::string& dir);

// Fills `dir` with `count` unrelated files: half with long lower-case host
// names, half with DOS names that match no test file.
void FillWithFiles(const std::string& dir, long count);

}  // namespace morvalen::bench
