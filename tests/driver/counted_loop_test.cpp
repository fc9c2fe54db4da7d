#include "driver/counted_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace morvalen {
namespace {

struct LoopCase {
  std::int16_t start;
  std::int16_t limit;
  std::vector<std::int16_t> bodyRuns;  // the counter at each run of the body
  std::int16_t counterAfter;
};

class CountedLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(CountedLoopTest, RunsFromStartToLimitAndLeavesTheCounterPastIt) {
  std::int16_t counter = 99;
  std::vector<std::int16_t> runs;
  CountedLoop(counter, GetParam().start, GetParam().limit, [&] { runs.push_back(counter); });
  EXPECT_EQ(runs, GetParam().bodyRuns);
  EXPECT_EQ(counter, GetParam().counterAfter);
}

INSTANTIATE_TEST_SUITE_P(Loops, CountedLoopTest,
                         ::testing::Values(LoopCase{1, 0, {}, 1}, LoopCase{1, -5, {}, 1},
                                           LoopCase{1, 1, {1}, 2}, LoopCase{1, 3, {1, 2, 3}, 4},
                                           LoopCase{4, 6, {4, 5, 6}, 7},
                                           LoopCase{-32768, -32767, {-32768, -32767}, -32766},
                                           LoopCase{32766, 32766, {32766}, 32767}));

TEST(CountedLoop, TakesTheLimitOnce) {
  std::int16_t counter = 0;
  std::int16_t limit = 3;
  int runs = 0;
  CountedLoop(counter, 1, limit, [&] {
    ++runs;
    limit = 100;
  });
  EXPECT_EQ(runs, 3);
}

// At the top of the range the step wraps without a check, and the wrapped
// counter is not past the limit, so the body goes on with -32768.
TEST(CountedLoop, StepWrapsAtTheTopOfTheRange) {
  struct Stop {};
  std::int16_t counter = 0;
  std::vector<std::int16_t> runs;
  EXPECT_THROW(CountedLoop(counter, 32767, 32767,
                           [&] {
                             runs.push_back(counter);
                             if (runs.size() == 3) throw Stop{};
                           }),
               Stop);
  EXPECT_EQ(runs, (std::vector<std::int16_t>{32767, -32768, -32767}));
}

}  // namespace
}  // namespace morvalen
