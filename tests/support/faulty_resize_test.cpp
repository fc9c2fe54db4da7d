// Answers to the memory-block requests given by the fault layer: the chosen
// calls get the planned answer, every other call reaches the real block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

TEST(FaultyResize, TheChosenCallsGetTheirAnswerAndTheOthersReachTheBlock) {
  ScriptedMachine machine({.largestBlock = 0x2000});
  machine.faults().AnswerResizeNth(2, {true, DosError::kNotEnoughMemory, ResizeOutcome{0x8000}});
  machine.faults().AnswerResizeNth(3, DosResult<ResizeOutcome>::Ok({}));
  Dos& dos = machine.dos();

  EXPECT_TRUE(dos.ResizeBlock(0x1410));
  EXPECT_EQ(machine.host().memory().size(), 0x1410);

  const auto probe = dos.ResizeBlock(0xFFFF);
  EXPECT_EQ(probe.error, DosError::kNotEnoughMemory);
  EXPECT_EQ(probe.value.largest, 0x8000);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kNotEnoughMemory);

  // A success the block itself could not give; the block is unchanged.
  EXPECT_TRUE(dos.ResizeBlock(0x8000));
  EXPECT_EQ(machine.host().memory().size(), 0x1410);

  // The fourth call is real again: the block's own limit.
  const auto real = dos.ResizeBlock(0x8000);
  EXPECT_EQ(real.error, DosError::kNotEnoughMemory);
  EXPECT_EQ(real.value.largest, 0x2000);

  EXPECT_EQ(machine.Trace(),
            (std::vector<std::string>{
                "4Ah resize block paragraphs=1410h -> ok",
                "4Ah resize block paragraphs=FFFFh -> CF error 8 largest=8000h (injected)",
                "59h extended error -> error 8 class 13 action 4 locus 1 (injected)",
                "4Ah resize block paragraphs=8000h -> ok (injected)",
                "4Ah resize block paragraphs=8000h -> CF error 8 largest=2000h",
            }));
}

TEST(FaultyResize, AnInjectedArenaErrorIsWhatTheExtendedErrorReports) {
  ScriptedMachine machine;
  machine.faults().AnswerResizeNth(1, {true, DosError::kArenaTrashed, ResizeOutcome{0}});
  Dos& dos = machine.dos();
  EXPECT_EQ(dos.ResizeBlock(0x1000).error, DosError::kArenaTrashed);
  EXPECT_EQ(dos.GetExtendedError().error, DosError::kArenaTrashed);
  EXPECT_EQ(machine.faults().Calls(DosFunction::kResizeBlock), 1);
}

}  // namespace
}  // namespace morvalen::machine
