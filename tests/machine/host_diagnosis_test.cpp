// The line after an error report: what it says for each set of facts the
// host gathered.
#include "machine/host_diagnosis.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace morvalen::machine {
namespace {

// A run collapses to first..last only when the numbers follow on and the rest of the name is the
// same. _T009 to _T011 proves the numbers are compared as numbers, across a change of digits. Two
// names stay a plain list, and so do three with a gap, with another letter before the number, or
// with no number at all.
TEST(HostDiagnosis, NamesOfTheFilesThatStay) {
  struct Case {
    std::vector<std::string> names;
    std::string list;
  };
  const Case cases[] = {
      {{"_T001.TMP"}, "_T001.TMP"},
      {{"_T001.TMP", "_T002.TMP"}, "_T001.TMP, _T002.TMP"},
      {{"_T001.TMP", "_T002.TMP", "_T003.TMP"}, "_T001.TMP.._T003.TMP"},
      {{"_T009.TMP", "_T010.TMP", "_T011.TMP"}, "_T009.TMP.._T011.TMP"},
      {{"_T001.TMP", "_T003.TMP", "_T004.TMP"}, "_T001.TMP, _T003.TMP, _T004.TMP"},
      {{"_T001.TMP", "_T002.TMP", "_X003.TMP"}, "_T001.TMP, _T002.TMP, _X003.TMP"},
      {{"A.TMP", "B.TMP", "C.TMP"}, "A.TMP, B.TMP, C.TMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameList(c.names), c.list) << c.list;
}

TEST(HostDiagnosis, LineForEachSetOfFacts) {
  struct Case {
    std::string name;
    DiagnosisFacts facts;
    std::string line;
  };
  // EMFILE brings in this process's own limit, 20 here, and traceOpen adds the clause about the
  // trace file.
  DiagnosisFacts noHandle;
  noHandle.errorCode = 75;
  noHandle.failedCall = FailedHostCall{"open", "/t/_T018.TMP", EMFILE, {}};
  noHandle.openFileLimit = 20;
  noHandle.traceOpen = true;
  // ENFILE concerns the whole host, so the limit of 1024, though set, must not appear in the line.
  DiagnosisFacts systemFull;
  systemFull.errorCode = 75;
  systemFull.failedCall = FailedHostCall{"open", "/t/_T001.TMP", ENFILE, {}};
  systemFull.openFileLimit = 1024;
  // With an empty path the line names the call alone. The verb follows the count in each
  // directory: one name "stays", two "stay".
  DiagnosisFacts kept;
  kept.errorCode = 61;
  kept.failedCall = FailedHostCall{"write", "", ENOSPC, {}};
  kept.kept = {KeptFiles{"/a", {"_T001.TMP"}}, KeptFiles{"/b", {"_T002.TMP", "_T003.TMP"}}};
  // An errno of 0 with a description gives "refused" and what stands there, in place of a system
  // error text.
  DiagnosisFacts link;
  link.errorCode = 75;
  link.failedCall = FailedHostCall{"open", "/t/_T001.TMP", 0, "a symbolic link"};
  link.openFileLimit = 20;
  DiagnosisFacts badNumber;
  badNumber.errorCode = 52;
  // 9802h is reported as fatal and in hexadecimal, where 52 above is a run-time error in decimal.
  DiagnosisFacts fatal;
  fatal.errorCode = 0x9802;
  // The ended input is the whole message: neither the number 62 nor "no host call failed" is
  // added.
  DiagnosisFacts emptyInput;
  emptyInput.errorCode = 62;
  emptyInput.inputEnded = true;
  const Case cases[] = {
      {"TheTraceTakesADescriptor", noHandle,
       "morvalen: open /t/_T018.TMP: Too many open files; ulimit -n is 20, one of them taken by "
       "the trace file"},
      {"TheHostsTableIsFull", systemFull,
       "morvalen: open /t/_T001.TMP: Too many open files in system; the host's table of open "
       "files is full"},
      {"ACallOnADescriptorAndFilesInTwoDirectories", kept,
       "morvalen: write: No space left on device; _T001.TMP stays in /a; _T002.TMP, _T003.TMP "
       "stay in /b"},
      {"AnEntryRefused", link,
       "morvalen: open /t/_T001.TMP: refused, a symbolic link stands there"},
      {"NoHostCallFailed", badNumber, "morvalen: run-time error 52, no host call failed"},
      {"AFatalCondition", fatal, "morvalen: fatal error 9802h, no host call failed"},
      {"InputEmpty", emptyInput, "morvalen: standard input ended before a CR ended the line"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnosisLine(c.facts), c.line) << c.name;
}

}  // namespace
}  // namespace morvalen::machine
