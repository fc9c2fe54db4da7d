// The directory named in TEMP as the program sees it: unchanged where the
// program can use the name as a DOS path that leads there, else a drive of
// the machine's own on that directory. And what the host gathers for the
// line after a report: which files of this run stay, which call failed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/disk/host_dos.h"
#include "support/host_files.h"

namespace morvalen::machine {
namespace {
namespace fs = std::filesystem;

using testing::TemporaryDirectory;

struct Scene {
  std::vector<std::string> environment;
  std::string workingDirectory;                           // below the test directory
  std::vector<std::pair<char, std::string>> mounts = {};  // below the test directory
};

HostDosConfig Config(const fs::path& root, const Scene& scene) {
  HostDosConfig config;
  config.environment = scene.environment;
  config.drives[2] = "/";
  for (const auto& [letter, directory] : scene.mounts) {
    config.drives[static_cast<std::size_t>(letter - 'A')] = (root / directory).string();
  }
  config.workingDirectory = (root / scene.workingDirectory).string();
  config.input = StandardHandle{-1, false};
  config.output = StandardHandle{-1, false};
  config.traceInMemory = true;
  config.changeNotice = ChangeNotice::kStamps;
  return config;
}

std::string TempSeen(HostDos& dos) {
  for (const std::string& entry : dos.Environment()) {
    if (entry.starts_with("TEMP=")) return entry.substr(5);
  }
  return "(none)";
}

TEST(TempDrive, WhatTheProgramSeesAsTemp) {
  struct Case {
    std::string name;
    std::vector<std::string> directories;  // made below the test directory
    std::string temp;                      // "<root>" stands for the test directory
    std::string workingDirectory = "";
    std::vector<std::pair<char, std::string>> mounts = {};
    std::string seen;  // "<temp>": TEMP as given
  };
  const Case cases[] = {
      {"ReadsAsItStands", {"p/plain"}, "<root>/p/plain", "", {}, "<temp>"},
      {"ReadsByItsDosForm",
       {"p/this-is-a-long-name"},
       "<root>/p/this-is-a-long-name",
       "",
       {},
       "<temp>"},
      {"RelativeReadsAsItStands", {"p/sub"}, "sub", "p", {}, "<temp>"},
      {"Hidden", {"p/.cache"}, "<root>/p/.cache", "", {}, "Z:"},
      {"HiddenRelative", {"p/.cache"}, ".cache", "p", {}, "Z:"},
      {"HiddenAsTheWorkingDirectory", {"p/.cache"}, "<root>/p/.cache", "p/.cache", {}, "Z:"},
      {"ADeviceNameOnTheWay", {"p/aux"}, "<root>/p/aux", "", {}, "Z:"},
      {"MissingStaysAsItIs", {"p"}, "<root>/p/.gone", "", {}, "<temp>"},
      {"AFileStaysAsItIs", {"p"}, "<root>/p/file", "", {}, "<temp>"},
      // A letter the user mounted is never taken.
      {"UnderTheUsersDriveZ", {"p/.cache", "z"}, "<root>/p/.cache", "", {{'Z', "z"}}, "Y:"},
      // Drive C: is mounted on c, which holds a copy of the test
      // directory's path: the DOS reading of TEMP reaches that copy, not the
      // directory named.
      {"CMountedElsewhere", {"c/<root>/q", "q"}, "<root>/q", "", {{'C', "c"}}, "Z:"},
      // What the user wrote as a DOS path stays one, even where a host
      // entry of that very name exists.
      {"ADrive", {"w/C:/A+B"}, "C:/A+B", "w", {}, "<temp>"},
      {"ABackslash", {"w/A+B\\X"}, "A+B\\X", "w", {}, "<temp>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory root;
    for (std::string directory : c.directories) {
      if (const std::size_t at = directory.find("<root>"); at != std::string::npos) {
        directory.replace(at, 6, root.path().relative_path().string());
      }
      fs::create_directories(root.path() / directory);
    }
    std::ofstream(root.path() / "p" / "file") << "x";
    std::string temp = c.temp;
    if (temp.starts_with("<root>")) temp.replace(0, 6, root.path().string());
    HostDos dos(Config(root.path(), Scene{{"TEMP=" + temp}, c.workingDirectory, c.mounts}));
    const std::string expected = c.seen == "<temp>" ? temp : c.seen;
    EXPECT_EQ(TempSeen(dos), expected);
    const bool given = expected.size() == 2;
    EXPECT_EQ(dos.trace().lines().size(), given ? 1U : 0U);
    if (given) {
      EXPECT_EQ(dos.trace().lines().front(), "TEMP " + TraceQuote(temp) + " is drive " + expected +
                                                 ", the program sees TEMP=" + expected);
    }
  }
}

// Of the files open at the report, only those still there as this run made
// them are listed as staying: one another process removed is not, nor one
// it put in the place of this run's file.
TEST(KeptFiles, OnlyThisRunsFilesThatAreStillThere) {
  TemporaryDirectory root;
  HostDos dos(Config(root.path(), Scene{{"TEMP=" + root.path().string()}, ""}));
  ErrorReportNote note;
  note.code = 61;
  for (const char* name : {"_T001.TMP", "_T002.TMP", "_T003.TMP"}) {
    const std::string path = "C:" + root.path().string() + "\\" + name;
    ASSERT_TRUE(dos.Create(path, 0));
    note.openPaths.push_back(path);
  }
  dos.NoteFilesHeld();
  fs::remove(root.path() / "_T002.TMP");
  fs::remove(root.path() / "_T003.TMP");
  std::ofstream(root.path() / "_T003.TMP") << "another run's";
  const DiagnosisFacts facts = dos.Diagnose(note);
  ASSERT_EQ(facts.kept.size(), 1U);
  EXPECT_EQ(facts.kept.front().directory, root.path().string());
  EXPECT_EQ(facts.kept.front().names, std::vector<std::string>{"_T001.TMP"});
  EXPECT_TRUE(facts.foreign.empty());
}

// A directory the host will not list (no descriptor left) names the
// listing as the call that failed, with the directory.
TEST(HostLineFacts, AListingRefusedNamesItsDirectory) {
  TemporaryDirectory root;
  fs::create_directories(root.path() / "work");
  HostDos dos(Config(root.path(), Scene{{}, ""}));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int next = ::dup(0);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // WORK is found by case: the machine lists the directory to find it.
  const auto opened = dos.Open("C:" + root.path().string() + "\\WORK\\A.TXT", 0);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(opened);
  ASSERT_TRUE(dos.lastFailedCall());
  EXPECT_EQ(dos.lastFailedCall()->name, "opendir");
  EXPECT_EQ(dos.lastFailedCall()->path, root.path().string());
  EXPECT_EQ(dos.lastFailedCall()->hostErrno, EMFILE);
}

}  // namespace
}  // namespace morvalen::machine
