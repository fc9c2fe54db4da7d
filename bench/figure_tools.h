// What the figures share: the rounds a figure is taken in, the failure of a
// run, and the formatting of values.
#pragma once

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "figures.h"

namespace morvalen::bench {

// A figure that cannot be measured because a run went wrong.
struct RunFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs of each program per round; the best of them counts, which keeps out
// the runs another process got in the way of.
constexpr int kRepeats = 3;
constexpr double kNoTime = 1e30;

// Rounds of a figure: `wanted` (scaled), at least `least`, and no new round
// once `budgetSeconds` (scaled) have gone by.
class Rounds {
 public:
  Rounds(double scale, int wanted, int least, double budgetSeconds);
  bool Another();
  int Done() const { return done_; }

 private:
  int wanted_;
  int least_;
  double budget_;
  std::chrono::steady_clock::time_point start_;
  int done_ = 0;
};

std::string ProgressLines(int count);
std::string Quote(std::string_view bytes, std::size_t limit = 60);
std::string Fixed(double value, int digits);
std::string Microseconds(double seconds);
std::string Megabytes(double kilobytes);
double Median(const std::vector<double>& samples);
Verdict AtMost(double value, double limit);
Verdict AimAtMost(double value, double limit);

}  // namespace morvalen::bench
