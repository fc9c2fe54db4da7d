// The host file work of the benchmark driver itself: making and removing its
// scratch directories, filling them with unrelated entries, and looking for
// the test files a run must not leave behind.
#pragma once

#include <string>

namespace morvalen::bench {

// Throws std::runtime_error when the directory cannot be made.
void MakeDir(const std::string& path);

// Removes `path` and everything below it; symbolic links are removed, never
// followed. Nothing happens when it does not exist.
void RemoveTree(const std::string& path);

// An empty regular file; throws std::runtime_error when it cannot be made.
void CreateEmptyFile(const std::string& path);

// How many entries `dir` holds (not counting "." and ".."), -1 when it
// cannot be read.
long CountEntries(const std::string& dir);

// The first entry of `dir` named like a test file, "_T*.TMP" in any case;
// empty when there is none.
std::string FirstTestFileName(const std::string& dir);

// Removes the test files `dir`/_T001.TMP up to _T<fileCount>.TMP and returns
// how many there were: none after a complete run.
int SweepTestFiles(const std::string& dir, int fileCount);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace morvalen::bench
