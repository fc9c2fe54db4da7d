// The main procedure over a real disk: which files it opens, writes, closes
// and deletes, in which order, and where a failing step stops it.
#include "driver/main_procedure.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/program_start.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::ProcessExit;
using testing::ScriptedMachine;

int RunToExit(ScriptedMachine& machine) {
  try {
    StartUp(machine);
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "start-up came back";
  return -1;
}

std::string ProgressLines(int first, int last) {
  std::string lines;
  for (int i = first; i <= last; ++i) lines += " 36  " + std::to_string(i) + " \r\n";
  return lines;
}

// The steps on the test files, read from the trace: "open NAME", "write NAME
// at OFFSET" (36 bytes), "close NAME", "delete NAME". The create and close
// of a new file before its open are left out.
std::vector<std::string> FileSteps(const std::vector<std::string>& trace) {
  static const std::regex open(R"re(^3Dh open "C:\\TMP\\(\w+\.TMP)" mode=02h -> handle (\d+))re");
  static const std::regex seek(R"re(^42h seek handle=(\d+) method=0 offset=(\d+))re");
  static const std::regex write(R"re(^40h write handle=(\d+) count=(\d+))re");
  static const std::regex close(R"re(^3Eh close handle=(\d+))re");
  static const std::regex erase(R"re(^41h delete "C:\\TMP\\(\w+\.TMP)" -> ok)re");
  std::map<std::string, std::string> names;  // handle -> file
  std::string offset;
  std::vector<std::string> steps;
  for (const std::string& line : trace) {
    std::smatch m;
    if (std::regex_search(line, m, open)) {
      names[m[2]] = m[1];
      steps.push_back("open " + m[1].str());
    } else if (std::regex_search(line, m, seek)) {
      offset = m[2];
    } else if (std::regex_search(line, m, write) && names.count(m[1])) {
      steps.push_back("write " + names[m[1]] + " at " + offset + " count " + m[2].str());
    } else if (std::regex_search(line, m, close) && names.count(m[1])) {
      steps.push_back("close " + names[m[1]]);
      names.erase(m[1]);
    } else if (std::regex_search(line, m, erase)) {
      steps.push_back("delete " + m[1].str());
    }
  }
  return steps;
}

std::vector<std::string> Writes(const std::string& name, int firstRecord, int lastRecord) {
  std::vector<std::string> steps;
  for (int r = firstRecord; r <= lastRecord; ++r) {
    steps.push_back("write " + name + " at " + std::to_string((r - 1) * 36) + " count 36");
  }
  return steps;
}

TEST(MainProcedure, HoldsAllFilesOpenThenWritesClosesAndDeletesEachInTurn) {
  ScriptedMachine machine({.environment = {"TEMP=C:\\TMP"}, .input = "3\r\n"});
  machine.MakeDirectory("TMP");
  EXPECT_EQ(RunToExit(machine), 0);
  EXPECT_EQ(machine.Output(), "? 3\r\n" + ProgressLines(1, 3));

  std::vector<std::string> expected;
  for (const char* name : {"_T001.TMP", "_T002.TMP", "_T003.TMP"}) {
    expected.push_back(std::string("open ") + name);
    for (const std::string& w : Writes(name, 1, 3)) expected.push_back(w);
  }
  for (const char* name : {"_T001.TMP", "_T002.TMP", "_T003.TMP"}) {
    for (const std::string& w : Writes(name, 4, 6)) expected.push_back(w);
    expected.push_back(std::string("close ") + name);
    expected.push_back(std::string("delete ") + name);
  }
  EXPECT_EQ(FileSteps(machine.Trace()), expected);
  EXPECT_FALSE(machine.Exists("TMP/_T001.TMP"));
}

TEST(MainProcedure, EachProgressLineComesBeforeItsFileIsOpened) {
  ScriptedMachine machine({.environment = {"TEMP=C:\\TMP"}, .input = "2\r\n"});
  machine.MakeDirectory("TMP");
  EXPECT_EQ(RunToExit(machine), 0);
  std::vector<std::string> order;
  for (const std::string& line : machine.Trace()) {
    if (line.starts_with("40h write handle=1 count=1 \"\\x0A\"")) order.push_back("line end");
    if (line.starts_with("3Ch create")) order.push_back("create");
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"line end", "line end", "create", "line end", "create"}));
}

TEST(MainProcedure, NamesComeFromTempUnchangedAndAreBuiltAgainForTheDelete) {
  // TEMP ending in a separator, in lower case: the separator stays, so DOS
  // gets two backslashes in a row, and only the case is normalised.
  ScriptedMachine machine({.environment = {"TEMP=c:\\tmp\\"}, .input = "1\r\n"});
  machine.MakeDirectory("TMP");
  EXPECT_EQ(RunToExit(machine), 0);
  int opens = 0;
  int deletes = 0;
  for (const std::string& line : machine.Trace()) {
    if (line.starts_with(R"(3Dh open "C:\TMP\\_T001.TMP")")) ++opens;
    if (line.starts_with(R"(41h delete "C:\TMP\\_T001.TMP" -> ok)")) ++deletes;
  }
  EXPECT_EQ(opens, 2);  // before and after the create
  EXPECT_EQ(deletes, 1);
  EXPECT_FALSE(machine.Exists("TMP/_T001.TMP"));
}

// The close of file 2 in the closing pass fails; termination then meets a
// failing close of file 3 as well: a second report with the same address,
// and the closing starts again with nothing left open.
TEST(MainProcedure, FailingCloseIsReportedAndTerminationReportsItsOwnFailure) {
  ScriptedMachine machine({.environment = {"TEMP=C:\\TMP"}, .input = "3\r\n"});
  machine.MakeDirectory("TMP");
  // Closes 1 to 3 are those after the creates, 4 that of file 1.
  machine.faults().FailNth(machine::DosFunction::kClose, 5, machine::DosError::kAccessDenied,
                           std::nullopt, true);
  EXPECT_EQ(RunToExit(machine), 75);
  const std::string report =
      "\r\nPath/File access error in module MORVALEN at address 0E6C:00C5\r\n";
  EXPECT_EQ(machine.Output(), "? 3\r\n" + ProgressLines(1, 3) + report + report);
  EXPECT_FALSE(machine.Exists("TMP/_T001.TMP"));
  EXPECT_EQ(machine.ReadFile("TMP/_T002.TMP"), std::string(216, '\0'));
  EXPECT_EQ(machine.ReadFile("TMP/_T003.TMP"), std::string(108, '\0'));
}

}  // namespace
}  // namespace morvalen
