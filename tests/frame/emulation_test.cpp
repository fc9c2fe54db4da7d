/*
 * Checks how StartEmulation and ShutDownEmulation act on a scripted machine. The parameterised
 * cases set the environment and the equipment word, start the emulation, and compare the output
 * and the coprocessor flag. The vector tests give each interrupt vector an address of its own
 * first, so a taken entry can be told from an untouched one, and compare the whole table after
 * shutdown.
 */
#include "frame/emulation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

struct No87Case {
  std::string name;
  std::vector<std::string> environment;
  // Bit 1 (value 2) reports a coprocessor: 0x0022 has it set, 0x0020 has it clear.
  std::uint16_t equipment;
  std::string shown;  // on standard output
  bool coprocessor;
};

// The case's name stands for it in test output.
void PrintTo(const No87Case& c, std::ostream* out) {
  *out << c.name;
}

class EmulationStart : public ::testing::TestWithParam<No87Case> {};

TEST_P(EmulationStart, No87DecidesAndShowsItsValue) {
  testing::ScriptedMachine machine({.environment = GetParam().environment});
  machine.bios().equipment = GetParam().equipment;
  Runtime rt(machine);
  StartEmulation(rt);
  EXPECT_EQ(machine.Output(), GetParam().shown);
  EXPECT_EQ(rt.frame.coprocessor, GetParam().coprocessor);
}

// A NO87 entry turns the coprocessor off even when its value is empty or blank, but such a value
// writes nothing, not even a line end. Only leading blanks go: "  no coprocessor " is shown with
// its last blank, then CR LF.
INSTANTIATE_TEST_SUITE_P(
    Environments, EmulationStart,
    ::testing::Values(No87Case{"NoNo87WithCoprocessor", {"TEMP=C:\\TMP"}, 0x0022, "", true},
                      No87Case{"NoNo87WithoutCoprocessor", {}, 0x0020, "", false},
                      No87Case{"ValueShown", {"NO87=x"}, 0x0022, "x\r\n", false},
                      No87Case{"LeadingBlanksSkipped",
                               {"NO87=  no coprocessor "},
                               0x0022,
                               "no coprocessor \r\n",
                               false},
                      No87Case{"BlanksOnly", {"NO87=   "}, 0x0022, "", false},
                      No87Case{"Empty", {"NO87="}, 0x0022, "", false},
                      No87Case{"OtherNameIsNotNo87", {"NO87X=1", "XNO87=1"}, 0x0022, "", true},
                      No87Case{"NameIsCaseSensitive", {"no87=x"}, 0x0022, "", true},
                      No87Case{"FirstEntryCounts", {"NO87=a", "NO87=b"}, 0x0022, "a\r\n", false}),
    [](const auto& param) { return param.param.name; });

machine::VectorTable NumberedVectors() {
  machine::VectorTable table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Vector 0x34, for example, lies at F000:1034. As no two addresses are equal, a vector
    // restored into the wrong slot shows up as well.
    table[i] = machine::InterruptVector{0xF000, static_cast<std::uint16_t>(0x1000 + i), {}};
  }
  return table;
}

// Every vector of the machine at its numbered address.
void SetNumberedVectors(testing::ScriptedMachine& machine) {
  const machine::VectorTable table = NumberedVectors();
  for (std::size_t i = 0; i < table.size(); ++i) {
    machine.dos().SetVector(static_cast<std::uint8_t>(i), table[i]);
  }
}

// Compares addresses alone; a difference in the handlers does not count.
bool SameAddresses(const machine::VectorTable& a, const machine::VectorTable& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].SameAddress(b[i])) return false;
  }
  return true;
}

TEST(Emulation, TakesItsVectorsAndGivesEveryOneBack) {
  for (const std::uint16_t equipment : {std::uint16_t{0x0022}, std::uint16_t{0x0020}}) {
    testing::ScriptedMachine machine;
    machine.bios().equipment = equipment;
    SetNumberedVectors(machine);
    Runtime rt(machine);
    StartEmulation(rt);
    const auto& v = machine.host().vectors();
    // These ten vectors are taken with or without a coprocessor; 0x3E, just past them, must stay
    // as it was.
    for (std::uint8_t n = 0x34; n <= 0x3D; ++n) {
      EXPECT_FALSE(v[n].SameAddress(NumberedVectors()[n])) << int{n};
    }
    EXPECT_TRUE(v[0x3E].SameAddress(NumberedVectors()[0x3E]));
    // Vectors 0x02 and 0x23 are taken only when the equipment word reports a coprocessor, so the
    // expected change follows the same bit.
    const bool coprocessor = (equipment & 2) != 0;
    EXPECT_EQ(!v[0x02].SameAddress(NumberedVectors()[0x02]), coprocessor);
    EXPECT_EQ(!v[0x23].SameAddress(NumberedVectors()[0x23]), coprocessor);
    ShutDownEmulation(rt);
    EXPECT_TRUE(SameAddresses(machine.host().vectors(), NumberedVectors()));
  }
}

TEST(Emulation, ShutDownWithoutAStartChangesNothing) {
  testing::ScriptedMachine machine;
  SetNumberedVectors(machine);
  Runtime rt(machine);
  ShutDownEmulation(rt);
  EXPECT_TRUE(SameAddresses(machine.host().vectors(), NumberedVectors()));
}

}  // namespace
}  // namespace morvalen
