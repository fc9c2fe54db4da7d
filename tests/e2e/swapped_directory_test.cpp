// A directory of TEMP swapped while the run works in it: renamed, replaced
// by a link to another directory or by a new directory, or removed. The run
// keeps to the directory it first reached: its next DOS call on the path
// fails with error 3 (the run reports "Path not found" in the first pass;
// in the second, a failed search is "File not found" whatever its cause),
// and it never creates, writes, truncates or deletes a file anywhere else, so another program's
// files named like test files stay byte for byte. The point of the swap is found in the trace,
// which the run writes into a FIFO the test reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "e2e/binary_run.h"
#include "e2e/test_files.h"
#include "e2e/trace_fifo.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;

constexpr int kCount = 60;
// The first pass is under way: file 3 has been made.
constexpr const char* kFirstPass = "_T003.TMP\" attribute=00h -> handle";
// The last file of the first pass has been made: what follows is the
// second pass, which writes the rest of the records and deletes the files.
constexpr const char* kSecondPass = "_T060.TMP\" attribute=00h -> handle";

// Another program's files, named like test files.
std::map<std::string, std::string> OtherProgramsFiles() {
  std::map<std::string, std::string> files;
  for (int i = 1; i <= 40; ++i)
    files[TestFileName(i)] = "another program's file " + std::to_string(i);
  return files;
}

void Put(const fs::path& directory, const std::map<std::string, std::string>& files) {
  fs::create_directories(directory);
  for (const auto& [name, content] : files) std::ofstream(directory / name) << content;
}

// The layout: R/a/work is TEMP; R/v/work holds the other program's files.
struct Layout {
  fs::path root;
  fs::path temp() const { return root / "a" / "work"; }
  fs::path moved() const { return root / "a.old" / "work"; }
};

constexpr int kPathNotFound = 76;
constexpr int kFileNotFound = 53;

// The removal takes the run's own files with it: a call of the operation
// under way, which still acts in the directory it started in, may find its
// file gone (error 2, "File not found") before the next operation finds
// the path gone (error 3).
constexpr int kOwnFileGone = 53;
// Or it lands within the opening of a new file, after the open that found
// no file: the create, or the open after it, finds the path gone (error 3),
// and the run-time reports any refusal of those two but "file not found" as
// a path/file access error.
constexpr int kNewFileRefused = 75;
constexpr const char* kNewFilePathGone = R"(3Ch create "[^"]*" attribute=00h -> CF error 3\n|)"
                                         R"(3Ch create "[^"]*" attribute=00h -> handle \d+\n)"
                                         R"(3Eh close handle=\d+ -> ok\n)"
                                         R"(3Dh open "[^"]*" mode=02h -> CF error 3\n)";

struct SwapCase {
  const char* name;
  const char* point;  // nullptr: no swap
  int exitCode;
  std::function<void(const Layout&)> swap;
  // Where the other program's files are once the swap is done.
  std::function<fs::path(const Layout&)> others;
  // What the host's line says of the path (after the layout's root).
  const char* reason = nullptr;
  bool removes = false;  // the run's directory goes, with its files
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

void MoveAside(const Layout& l) {
  fs::rename(l.root / "a", l.root / "a.old");
}

void LinkToOther(const Layout& l) {
  MoveAside(l);
  fs::create_directory_symlink(l.root / "v", l.root / "a");
}

void NewDirectory(const Layout& l) {
  MoveAside(l);
  Put(l.temp(), OtherProgramsFiles());
}

// The path goes at once, then the directory with what is in it. The run
// may make a file in it meanwhile: the removal goes on until it is gone.
void Remove(const Layout& l) {
  fs::rename(l.root / "a", l.root / "gone");
  std::error_code ignored;
  while (fs::exists(l.root / "gone")) fs::remove_all(l.root / "gone", ignored);
}

fs::path InOther(const Layout& l) {
  return l.root / "v" / "work";
}
fs::path InTemp(const Layout& l) {
  return l.temp();
}

const SwapCase kSwaps[] = {
    {"NoSwap", nullptr, 0, nullptr, InOther},
    {"LinkInFirstPass", kFirstPass, kPathNotFound, LinkToOther, InOther,
     "/a/work: not the directory the run first reached there"},
    {"LinkInSecondPass", kSecondPass, kFileNotFound, LinkToOther, InOther,
     "/a/work: not the directory the run first reached there"},
    {"RenamedInFirstPass", kFirstPass, kPathNotFound, MoveAside, InOther,
     "/a: No such file or directory"},
    {"RenamedInSecondPass", kSecondPass, kFileNotFound, MoveAside, InOther,
     "/a: No such file or directory"},
    {"NewDirectoryInFirstPass", kFirstPass, kPathNotFound, NewDirectory, InTemp,
     "/a/work: not the directory the run first reached there"},
    {"NewDirectoryInSecondPass", kSecondPass, kFileNotFound, NewDirectory, InTemp,
     "/a/work: not the directory the run first reached there"},
    {"RemovedInFirstPass", kFirstPass, kPathNotFound, Remove, InOther,
     "/a: No such file or directory", true},
    {"RemovedInSecondPass", kSecondPass, kFileNotFound, Remove, InOther,
     "/a: No such file or directory", true},
};

class SwappedDirectory : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwappedDirectory, TheRunKeepsToTheDirectoryItFirstReached) {
  const SwapCase& c = GetParam();
  TemporaryDirectory root;
  TemporaryDirectory notes;
  const Layout layout{root.path()};
  fs::create_directories(layout.temp());
  Put(InOther(layout), OtherProgramsFiles());
  TraceFifo trace(notes.path() / "trace");
  const BinaryRun run = BinaryRun{}
                            .Temp(layout.temp())
                            .Input(std::to_string(kCount) + "\r")
                            .Set("MORVALEN_TRACE", trace.path().string());
  BinaryResult result;
  std::thread running([&] { result = RunBinary(run); });
  bool reached = true;
  if (c.point != nullptr) {
    reached = trace.ReadUntil(c.point);
    if (reached) c.swap(layout);
  }
  trace.ReadToEnd();
  running.join();
  ASSERT_TRUE(reached) << "the run did not reach the point of the swap";

  EXPECT_EQ(FilesIn(c.others(layout)), OtherProgramsFiles());
  if (c.point == nullptr) {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(FilesIn(layout.temp()).empty());
    return;
  }
  if (c.removes && result.exitCode == kOwnFileGone) {
    EXPECT_NE(trace.seen().find("-> CF error 2\n"), std::string::npos);
    return;
  }
  if (c.removes && result.exitCode == kNewFileRefused) {
    EXPECT_TRUE(std::regex_search(trace.seen(), std::regex(kNewFilePathGone)))
        << trace.seen().substr(trace.seen().find(c.point));
    return;
  }
  EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
  EXPECT_NE(result.errorOutput.find(root.path().string() + c.reason), std::string::npos)
      << result.errorOutput;
  EXPECT_NE(trace.seen().find("-> CF error 3\n"), std::string::npos)
      << trace.seen().substr(trace.seen().find(c.point));
  // What the run made is where it made it: test files of its own records.
  if (fs::exists(layout.moved())) {
    for (const auto& [name, content] : FilesIn(layout.moved())) {
      EXPECT_TRUE(name.starts_with("_T")) << name;
      EXPECT_EQ(content.find_first_not_of('\0'), std::string::npos) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedDirectory, ::testing::ValuesIn(kSwaps),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvalen::e2e
