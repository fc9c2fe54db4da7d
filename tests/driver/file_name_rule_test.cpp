// The name of a test file: the value of TEMP, "\_T", the index's digits and
// ".TMP", joined left to right, as the main procedure builds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime.h"
#include "driver/text_ops.h"
#include "driver/zero_pad.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

using testing::ScriptedMachine;

Text TestFileName(Runtime& rt, const TextVariable& digits) {
  return ConcatText(
      rt, ConcatText(rt, ConcatText(rt, EnvironmentValue(rt, "TEMP"), "\\_T"), digits), ".TMP");
}

TEST(FileNameRule, NamesFollowTempUnchanged) {
  struct Case {
    std::vector<std::string> environment;
    std::int16_t index;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{}, 1, "\\_T001.TMP"},
      {{"TEMP="}, 1, "\\_T001.TMP"},
      {{"TEMP=C:\\TMP"}, 1, "C:\\TMP\\_T001.TMP"},
      {{"TEMP=C:\\TMP\\"}, 1, "C:\\TMP\\\\_T001.TMP"},
      {{"TEMP=C:\\TMP"}, 42, "C:\\TMP\\_T042.TMP"},
      {{"TEMP=D:"}, 255, "D:\\_T255.TMP"},
      {{"TEMP= c:/tmp "}, 7, " c:/tmp \\_T007.TMP"},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine({.environment = c.environment});
    Runtime rt(machine);
    TextVariable digits;
    AssignText(rt, ZeroPad(rt, c.index, 3), digits);
    EXPECT_EQ(TestFileName(rt, digits).bytes(), c.name);
    // Building the name again gives the same name: the environment is only read.
    Text again = TestFileName(rt, digits);
    EXPECT_EQ(again.bytes(), c.name);
    ReleaseText(rt, digits);
  }
}

}  // namespace
}  // namespace morvalen
