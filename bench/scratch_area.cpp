/*
 * Makes a directory tree named after the process id, fills it with clutter and deletes it when its
 * owner goes. The constructor clears whatever already bears the name, then builds the root, its io
 * directory and the unrelated entries. The fill functions number what they create, so that names
 * stay distinct.
 */
#include "scratch_area.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "directory_tools.h"
#include "interruption.h"

namespace morvalen::bench {

namespace {

std::string ScratchBase() {
  for (const char* variable : {"MORVALEN_BENCH_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

std::string Numbered(const char* format, long number) {
  char name[64];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

}  // namespace

ScratchArea::ScratchArea() {
  // Five digits keep the name at eight characters, the DOS limit: process 1234567 gives MVB34567,
  // process 42 gives MVB00042.
  root_ = ScratchBase() + Numbered("/MVB%05ld", static_cast<long>(getpid() % 100000));
  RemoveTree(root_);  // left by an earlier driver of the same process id
  MakeDir(root_);
  try {
    MakeDir(root_ + "/io");
    FillWithUnrelatedEntries(root_);
  } catch (...) {
    RemoveTree(root_);  // no destructor runs for an area not made
    throw;
  }
}

ScratchArea::~ScratchArea() {
  RemoveTree(root_);
}

std::string ScratchArea::InputFile(const std::string& label, const std::string& text) const {
  std::string path = root_ + "/io/in." + label;
  WriteWholeFile(path, text);
  return path;
}

void FillWithUnrelatedEntries(const std::string& dir) {
  constexpr int kDirectories = kParentEntries / 10;
  constexpr int kDosFiles = kParentEntries * 3 / 10;
  for (int i = 0; i < kDirectories; ++i) MakeDir(dir + Numbered("/cache-directory-%03ld", i));
  for (int i = 0; i < kDosFiles; ++i) CreateEmptyFile(dir + Numbered("/F%07ld.DAT", i));
  // With 2000 entries there are 200 directories, 600 DOS names and 1200 long names, the last
  // numbered from 800 to 1999.
  for (int i = kDirectories + kDosFiles; i < kParentEntries; ++i) {
    CreateEmptyFile(dir + Numbered("/host-file-%04ld.data", i));
  }
}

void FillWithFiles(const std::string& dir, long count) {
  for (long i = 0; i < count; ++i) {
    // Checked at intervals, so that a fill of a million files can be stopped midway without a test
    // for each file.
    if (i % 4096 == 0) ThrowIfInterrupted();
    CreateEmptyFile(dir +
                    Numbered(i % 2 == 0 ? "/unrelated-host-file-%07ld.data" : "/U%07ld.DAT", i));
  }
}

}  // namespace morvalen::bench
